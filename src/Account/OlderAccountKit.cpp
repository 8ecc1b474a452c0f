/*
 * Supplies the busy veil, keyboard dismissal, form panels, alerts, stored Touch ID flags and site
 * links that the older account screens build on. Screens lay out panels from top to bottom, show
 * the overlay around a request and read the outcome through small helpers. Alerts either report to
 * a weakly held delegate or, through showAlertThen, to a handler kept in a process-wide list until
 * the answer comes. The flag helpers write to the user defaults and synchronize at once.
 */
#include "Account/OlderAccountKit.h"

#include <algorithm>

#include "Features/Account/KVTAccountRouting.h"
#include "Features/Account/KVTViews.h"
#include "Foundation/URLManager.h"
#include "Foundation/URLEscaping.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"

namespace olderaccount {

void BusyOverlay::show(platform::View& over) {
    // A second show() while the veil is up does nothing, so one hide() is enough to take it away.
    if (view_) return;
    platform::Application::shared().setNetworkActivityIndicatorVisible(true);
    view_ = std::make_shared<platform::View>(over.bounds());
    view_->setBackgroundColor(platform::Color::black());
    view_->setAlpha(0.5);
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorView::Style::WhiteLarge);
    const platform::Rect b = over.bounds();
    // Centres the 30 by 30 spinner: over bounds of 320 by 480 it sits at 145, 225.
    spinner->setFrame({b.width / 2 - 15, b.height / 2 - 15, 30, 30});
    spinner->startAnimating();
    view_->addSubview(spinner);
    over.addSubview(view_);
}

void BusyOverlay::hide() {
    // Without a veil the network indicator is left alone, so calling hide() twice, or without
    // show(), does not turn off an indicator that something else turned on.
    if (!view_) return;
    platform::Application::shared().setNetworkActivityIndicatorVisible(false);
    view_->removeFromSuperview();
    view_.reset();
}

std::shared_ptr<platform::TapGestureRecognizer> endEditingOnTapBeside(const void* owner,
                                                                      const std::shared_ptr<platform::View>& view,
                                                                      std::function<void()> endEditing) {
    // One recognizer is shared by both observers, which lets the hide observer remove exactly what
    // the show observer added.
    auto tap = std::make_shared<platform::TapGestureRecognizer>(
        [endEditing = std::move(endEditing)](platform::GestureRecognizer&) { endEditing(); });
    // The observers hold the recognizer and only a weak view: they may outlive the screen.
    std::weak_ptr<platform::View> weakView = view;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(owner, platform::kKeyboardWillShowNotification, [tap, weakView](const platform::Notification&) {
        auto v = weakView.lock();
        if (!v) return;
        const auto& attached = v->gestureRecognizers();
        // The keyboard can announce itself again while it is already up, for instance when its
        // size changes; the search keeps the recognizer from being added twice.
        if (std::find(attached.begin(), attached.end(), tap) == attached.end()) v->addGestureRecognizer(tap);
    });
    center.addObserver(owner, platform::kKeyboardWillHideNotification, [tap, weakView](const platform::Notification&) {
        if (auto v = weakView.lock()) v->removeGestureRecognizer(tap);
    });
    return tap;
}

std::shared_ptr<platform::View> addPanel(platform::View& view, double top,
                                         const std::function<void(kvtviews::Column&)>& fill) {
    const double width = view.bounds().width;
    // The panel starts with no height, because its height is known only after the rows are laid.
    // fill runs before this function returns, so controls it stores can be used right after the
    // call.
    auto panel = std::make_shared<platform::View>(platform::Rect{0, top, width, 0});
    panel->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    view.addSubview(panel);
    constexpr double kInset = 8;
    kvtviews::Column column(*panel, kInset);
    fill(column);
    // column.bottom() is read after fill, so it covers the rows just added.
    panel->setFrame({0, top, width, column.bottom()});
    return panel;
}

// A panel at y 80 with a height of 200 puts the next one at 288. The frame must be final, so call
// this after addPanel has returned.
double below(const platform::View& panel) { return panel.frame().y + panel.frame().height + 8; }

void roundPanel(platform::View& panel) {
    panel.setCornerRadius(5);
    panel.setClipsToBounds(true);
}

void endEditing(platform::View& view) {
    platform::View* current = platform::Responder::current();
    // Focus outside this view is left alone, so one screen cannot end the editing of another.
    if (!current || (current != &view && !current->isDescendantOf(view))) return;
    // Returns only if the field agreed to give up the focus; a field that refuses falls through to
    // the forced reset at the end.
    if (auto* field = dynamic_cast<platform::TextField*>(current); field && field->resignFirstResponder()) return;
    if (auto* text = dynamic_cast<platform::TextView*>(current)) {
        text->resignFirstResponder();
        return;
    }
    // Forced, as a field that will not give up the focus still loses it here.
    platform::Responder::set(nullptr);
}

std::shared_ptr<platform::AlertView> showAlert(long tag, const std::string& title, const std::string& message,
                                               std::weak_ptr<platform::AlertViewDelegate> delegate,
                                               const std::string& cancel, std::vector<std::string> others) {
    auto alert = std::make_shared<platform::AlertView>(title, message, std::move(delegate), cancel, std::move(others));
    alert->setTag(tag);
    alert->show();
    return alert;
}

namespace {

// Answers an alert on behalf of a screen that may be gone. Kept here while
// its alert is up: the alert holds its delegate weakly.
class AnswerHandler : public platform::AlertViewDelegate {
public:
    explicit AnswerHandler(std::function<void(long)> answered) : answered_(std::move(answered)) {}
    // Weak, so that the waiting list does not keep a closed alert alive; showAlertThen uses it to
    // find handlers whose alert has gone.
    std::weak_ptr<platform::AlertView> alert;
    void clickedButtonAtIndex(platform::AlertView&, long index) override;

private:
    std::function<void(long)> answered_;
};

// Shared by all callers of showAlertThen and changed without a lock, so use it from one thread,
// the one that runs the interface.
std::vector<std::shared_ptr<AnswerHandler>>& waitingHandlers() {
    static std::vector<std::shared_ptr<AnswerHandler>> handlers;
    return handlers;
}

void AnswerHandler::clickedButtonAtIndex(platform::AlertView&, long index) {
    auto& handlers = waitingHandlers();
    auto it = std::find_if(handlers.begin(), handlers.end(), [this](const auto& h) { return h.get() == this; });
    if (it == handlers.end()) return;
    // The list may hold the last strong reference, so erasing the entry could destroy this object
    // while its method is still running. The local copy keeps it alive until the end.
    auto keep = *it;
    // Removed before the callback runs: the callback may show another alert, which changes the
    // list and would make the iterator invalid. It also means that a second click finds no entry
    // and runs nothing.
    handlers.erase(it);
    if (answered_) answered_(index);
}

} // namespace

std::shared_ptr<platform::AlertView> showAlertThen(long tag, const std::string& title, const std::string& message,
                                                   const std::string& cancel, std::function<void(long)> answered) {
    auto& handlers = waitingHandlers();
    // Alerts closed without an answer leave nothing behind.
    handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                  [](const auto& h) {
                                      // A handler is dropped when its alert has been destroyed or
                                      // is no longer on screen. This runs before the new handler
                                      // is added, whose alert is not yet set and would look
                                      // destroyed.
                                      auto a = h->alert.lock();
                                      return !a || !a->isVisible();
                                  }),
                   handlers.end());
    auto handler = std::make_shared<AnswerHandler>(std::move(answered));
    // The list must own the handler, since the alert holds its delegate weakly and the local
    // pointer ends with this function.
    handlers.push_back(handler);
    auto alert = std::make_shared<platform::AlertView>(title, message, handler, cancel);
    handler->alert = alert;
    alert->setTag(tag);
    alert->show();
    return alert;
}

// Tells a key that was never set from one stored as false; flag() alone cannot show that
// difference.
bool present(const char* key) { return !platform::UserDefaults::standard().object(key).isNil(); }
bool flag(const char* key) { return platform::UserDefaults::standard().boolValue(key); }

void setFlag(const char* key, bool value) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set(key, platform::Value(value));
    defaults.synchronize();
}

void remove(const char* key) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.remove(key);
    defaults.synchronize();
}

bool touchIDOn() { return flag(kTouchIDAvailable) && flag(kTouchIDEnabled); }

std::optional<std::string> firstError(const platform::Value& errors) {
    if (!errors.isArray() || errors.count() == 0) return std::nullopt;
    // Only the first entry is looked at; if it is not a string the result is empty, even when a
    // later one is.
    return errors.objectAtIndex(0).stringOrNil();
}

std::optional<std::string> sitePage(const std::string& path) {
    auto own = kvtaccount::ownSitePath(path);
    if (!own) return std::nullopt;
    // Site and path meet at exactly one "/" ("/account/alerts" as well as "account/alerts").
    const std::size_t start = std::min(own->find_first_not_of('/'), own->size());
    return urltext::replaceAll(URLManager::sharedInstance().apiserver().value_or("") + "/" + own->substr(start),
                               "http://", "https://");
}

} // namespace olderaccount
