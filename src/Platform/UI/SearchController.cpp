/*
 * Carries a person's editing in a text field to the bar's delegate and to two callbacks that a
 * search controller installs. Editing that begins in the field passes through the forwarder to
 * onBeginEditing, which activates the controller, while typed text reaches the bar's delegate and
 * then the results updater. A tap on Cancel goes to the bar's delegate alone, so the controller
 * stays active until setActive(false) is called. Delegates and the updater are held weakly and
 * looked up when needed. The callbacks capture raw pointers, so both destructors unhook them.
 */
#include "Platform/UI/SearchController.h"

namespace platform {

namespace {

// Passes the field's editing on to the bar that holds it. Owned by the bar;
// the field only holds it weakly.
class FieldForwarder : public TextFieldDelegate {
public:
    explicit FieldForwarder(SearchBar& bar) : bar_(bar) {}
    bool textFieldShouldBeginEditing(TextField&) override {
        // With no delegate set, or one already gone, editing is allowed.
        auto d = bar_.delegate();
        return !d || d->searchBarShouldBeginEditing(bar_);
    }
    void textFieldDidBeginEditing(TextField&) override {
        // The callback runs before the delegate, so under a search controller the delegate finds
        // it already active and Cancel showing.
        if (bar_.onBeginEditing) bar_.onBeginEditing();
        if (auto d = bar_.delegate()) d->searchBarTextDidBeginEditing(bar_);
    }
    void textFieldDidEndEditing(TextField&) override {
        if (auto d = bar_.delegate()) d->searchBarTextDidEndEditing(bar_);
    }
    bool textFieldShouldReturn(TextField&) override {
        if (auto d = bar_.delegate()) d->searchBarSearchButtonClicked(bar_);
        return true;
    }

private:
    SearchBar& bar_;
};

} // namespace

std::shared_ptr<SearchBar> SearchBar::create(Rect frame) {
    auto bar = std::make_shared<SearchBar>(frame);
    bar->addSubview(bar->field_);
    bar->addSubview(bar->cancel_);
    return bar;
}

SearchBar::SearchBar(Rect frame) : View(frame) {
    // At the default 320 by 44, the field spans x 8 to 238 and Cancel 244 to 312, both 28 high. On
    // resizing, the field takes up the extra width and Cancel keeps its distance from the right
    // edge.
    field_ = std::make_shared<TextField>(Rect{8, 8, frame.width - 90, frame.height - 16});
    field_->setPlaceholder("Search");
    field_->setReturnKeyType(ReturnKeyType::Search);
    field_->setKeyboardType(KeyboardType::WebSearch);
    field_->setAutoresizingMask(Autoresizing::FlexibleWidth);
    cancel_ = std::make_shared<Button>(Button::Type::System, Rect{frame.width - 76, 8, 68, frame.height - 16});
    cancel_->setTitle("Cancel");
    cancel_->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
    cancel_->setHidden(true);

    forwarder_ = std::make_shared<FieldForwarder>(*this);
    field_->setDelegate(forwarder_);
    // The bar outlives these actions: its destructor removes them.
    field_->addAction(ControlEvent::EditingChanged, [this](Control&) {
        // The delegate may drop the last outside reference to the bar; this one keeps onTextChange
        // readable afterwards.
        auto keep = shared_from_this();
        if (auto d = delegate()) d->searchBarTextDidChange(*this, text());
        if (onTextChange) onTextChange();
    });
    cancel_->addAction(ControlEvent::TouchUpInside, [this](Control&) {
        auto keep = shared_from_this();
        if (auto d = delegate()) d->searchBarCancelButtonClicked(*this);
    });
}

SearchBar::~SearchBar() {
    field_->removeAllActions();
    cancel_->removeAllActions();
    // Detached before the field resigns, so the end of editing can't call into a bar being
    // destroyed. Others may still hold the field through textField().
    field_->setDelegate({});
    field_->resignFirstResponder();
}

const std::string& SearchBar::text() const { return field_->text(); }
void SearchBar::setText(std::string text) { field_->setText(std::move(text)); }
const std::string& SearchBar::placeholder() const { return field_->placeholder(); }
void SearchBar::setPlaceholder(std::string text) { field_->setPlaceholder(std::move(text)); }

std::optional<Color> SearchBar::cancelTitleColor() const { return cancel_->titleColor(ControlState::Normal); }
void SearchBar::setCancelTitleColor(Color c) { cancel_->setTitleColor(c, ControlState::Normal); }

bool SearchBar::showsCancelButton() const { return !cancel_->isHidden(); }
// Only visibility changes: the field keeps its width whether or not Cancel shows.
void SearchBar::setShowsCancelButton(bool shows, bool) { cancel_->setHidden(!shows); }

bool SearchBar::isFirstResponder() const { return field_->isFirstResponder(); }
bool SearchBar::becomeFirstResponder() { return field_->becomeFirstResponder(); }
bool SearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }

// ---------------------------------------------------------------------------

SearchController::SearchController(std::shared_ptr<ViewController> searchResultsController)
    : bar_(SearchBar::create()), results_(std::move(searchResultsController)) {
    // A tap into the bar's field starts searching; every change of its text
    // goes to the results updater.
    bar_->onBeginEditing = [this] { setActive(true); };
    bar_->onTextChange = [this] { updateResults(); };
}

SearchController::~SearchController() {
    // The bar is shared and may outlive the controller, whose address these callbacks hold.
    bar_->onBeginEditing = nullptr;
    bar_->onTextChange = nullptr;
}

void SearchController::setActive(bool active) {
    if (active == active_) return;
    auto keep = shared_from_this();
    // Looked up once, so the same delegate hears both the will and the did call, even if it is
    // replaced in between.
    auto d = delegate();
    if (active) {
        if (d) d->willPresentSearchController(*this);
        // Set before the updater and the did call, so both see isActive() as true.
        active_ = true;
        bar_->setShowsCancelButton(true);
        updateResults();
        if (d) d->didPresentSearchController(*this);
        return;
    }
    if (d) d->willDismissSearchController(*this);
    active_ = false;
    bar_->setShowsCancelButton(false);
    // Resigning comes before the text is emptied, so a delegate told that editing ended can still
    // read what was typed.
    bar_->resignFirstResponder();
    bar_->setText("");
    // setText is silent, so the updater is called by hand. After a search for "abc" it finds an
    // empty text and an inactive controller.
    updateResults();
    if (d) d->didDismissSearchController(*this);
}

void SearchController::updateResults() {
    if (auto u = searchResultsUpdater()) u->updateSearchResultsForSearchController(*this);
}

} // namespace platform
