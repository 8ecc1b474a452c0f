/*
 * Implements the view tree and the controls built on it, with taps, typing and scrolling driven by
 * simulate calls. A parent owns its subviews, which point back weakly; window, tint and touch
 * checks climb those links. Moving a view changes the lists first, then tells the subtree, and
 * last ends editing if the focused view lost its window. Focus is one process-wide raw pointer,
 * which views clear when they are destroyed. Callbacks may release the object that calls them, so
 * many methods hold a shared pointer to themselves while they run.
 */
#include "Platform/UI/View.h"

#include <algorithm>
#include <atomic>
#include <cxxabi.h>
#include <typeinfo>
#include <utility>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Controls.h"
#include "Platform/UI/Window.h"

namespace platform {

std::string demangledClassName(const std::type_info& info) {
    int status = 0;
    // The demangler allocates its result with malloc, so it is released with free, which accepts
    // the null left by a failure. In that case the raw type name is used.
    char* name = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && name) ? name : info.name();
    std::free(name);
    // Drops the 10 characters of the prefix, so platform::Label becomes Label; names from other
    // namespaces keep theirs.
    if (out.rfind("platform::", 0) == 0) out = out.substr(10);
    return out;
}

// ---------------------------------------------------------------------------
// Gestures

bool GestureRecognizer::canFire() {
    // A recognizer whose view is gone cannot fire. The delegate is asked last, after the
    // recognizer's own checks have passed.
    auto v = view_.lock();
    if (!enabled_ || !v || !v->receivesTouches()) return false;
    if (auto d = delegate_.lock())
        if (!d->gestureRecognizerShouldBegin(*this)) return false;
    return true;
}

void GestureRecognizer::fire(GestureState state) {
    state_ = state;
    // A handler may drop the last reference to this recognizer or change its action list. The
    // extra reference and the copied list keep the loop valid, and list changes count from the
    // next fire.
    auto keep = shared_from_this();
    auto actions = actions_;
    for (auto& a : actions) a(*this);
}

bool TapGestureRecognizer::simulateTap(Point location) {
    if (!canFire()) return false;
    location_ = location;
    fire(GestureState::Recognized);
    return true;
}

// Each step is the total movement since the pan began, not a difference: steps of 10 and then 25
// leave the translation at 25. Velocity stays zero until the end, and the right to fire is checked
// once, before the first event.
bool PanGestureRecognizer::simulatePan(const std::vector<Point>& steps, Point endVelocity) {
    if (!canFire()) return false;
    translation_ = {};
    velocity_ = {};
    fire(GestureState::Began);
    for (const auto& p : steps) {
        translation_ = p;
        fire(GestureState::Changed);
    }
    velocity_ = endVelocity;
    fire(GestureState::Ended);
    return true;
}

// ---------------------------------------------------------------------------
// View

namespace {
std::vector<AnimationRecord>& animationLog() {
    static std::vector<AnimationRecord> log;
    return log;
}
} // namespace

namespace {
// Relaxed ordering is enough, as the count does not guard any other data.
std::atomic<long> liveViews{0};
} // namespace

long View::liveCount() { return liveViews.load(std::memory_order_relaxed); }

View::View(Rect frame) : frame_(frame) { liveViews.fetch_add(1, std::memory_order_relaxed); }

View::~View() {
    liveViews.fetch_sub(1, std::memory_order_relaxed);
    // Subviews held elsewhere outlive their parent and become roots, without a didMoveToSuperview
    // call.
    for (auto& s : subviews_) s->superview_.reset();
    if (Responder::current() == this) Responder::reset();
}

void View::setFrame(Rect frame) {
    Size old = frame_.size();
    frame_ = frame;
    // Moving a view without resizing it neither asks for layout nor touches the subviews, whose
    // frames are relative to it.
    if (old != frame.size()) {
        needsLayout_ = true;
        if (autoresizesSubviews_) resizeSubviews(old);
    }
}

// Resizes around the centre: x 10 and width 100 set to width 60 gives x 30, so the centre stays at
// 60. The origin goes to boundsOrigin_ and does not move the frame.
void View::setBounds(Rect b) {
    Size old = frame_.size();
    boundsOrigin_ = b.origin();
    frame_.x += (frame_.width - b.width) / 2;
    frame_.y += (frame_.height - b.height) / 2;
    frame_.width = b.width;
    frame_.height = b.height;
    if (old != b.size() && autoresizesSubviews_) resizeSubviews(old);
}

void View::setCenter(Point c) {
    frame_.x = c.x - frame_.width / 2;
    frame_.y = c.y - frame_.height / 2;
}

// Shares the change in size equally among the flexible parts of each axis. With 30 points more
// width and a flexible left margin and width, each part gets 15, so x and width both grow by 15. A
// flexible trailing margin only takes its share out of the split, since no stored value holds it.
void View::resizeSubviews(Size oldSize) {
    double dw = frame_.width - oldSize.width;
    double dh = frame_.height - oldSize.height;
    for (auto& s : subviews_) {
        unsigned m = s->autoresizingMask_;
        if (m == Autoresizing::None) continue;
        Rect f = s->frame_;
        auto distribute = [](double delta, bool flexLead, bool flexSize, bool flexTrail, double& pos, double& len) {
            int parts = int(flexLead) + int(flexSize) + int(flexTrail);
            if (parts == 0) return;
            double share = delta / parts;
            if (flexLead) pos += share;
            if (flexSize) len += share;
        };
        distribute(dw, m & Autoresizing::FlexibleLeftMargin, m & Autoresizing::FlexibleWidth,
                   m & Autoresizing::FlexibleRightMargin, f.x, f.width);
        distribute(dh, m & Autoresizing::FlexibleTopMargin, m & Autoresizing::FlexibleHeight,
                   m & Autoresizing::FlexibleBottomMargin, f.y, f.height);
        // Shrinking stops at zero, so a subview squeezed that far does not get its old size back
        // when the parent grows again.
        f.width = std::max(0.0, f.width);
        f.height = std::max(0.0, f.height);
        // Going through setFrame passes the change on to the subview's own subviews.
        s->setFrame(f);
    }
}

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubview(view, subviews_.size());
}

namespace {
// The window of the field being edited inside `moved`, if one is.
struct EditingInside {
    View* responder = nullptr;
    std::shared_ptr<Window> window;
    // Must be built before the move, while the superview links still lead to the old window. Both
    // members stay empty if the focus is outside the moved view.
    explicit EditingInside(const View& moved) {
        View* r = Responder::current();
        if (r && r->isDescendantOf(moved)) {
            responder = r;
            window = r->window();
        }
    }
};
} // namespace

// Drops the focus without telling a delegate, but through Responder::set, so the keyboard
// notification is still posted.
void View::leftWindowWhileEditing() { Responder::set(nullptr); }

// A field taken out of its window stops being edited, as nothing can type
// into it there: the keyboard goes down. Done once the move is over, so the
// delegate's calls never run inside the walk that tells the views.
void View::endEditingIfWindowLeft(View* responder, const std::shared_ptr<Window>& window) {
    // Callbacks during the move may have destroyed the responder, so its pointer is only compared
    // until it is known to be the current one.
    if (!window || Responder::current() != responder) return;
    // A move within the same window keeps the focus.
    if (responder->window() == window) return;
    responder->leftWindowWhileEditing();
}

// Reorders a view already in this parent, or takes it from its old parent first. A view from
// another parent gets its move hooks twice: once when detached, with no superview, and again after
// it is inserted here.
void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    if (!view || view.get() == this) return;
    auto keep = view;
    const EditingInside editing(*view);
    bool sameParent = view->superview_.lock().get() == this;
    if (sameParent) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        std::size_t old = static_cast<std::size_t>(it - subviews_.begin());
        subviews_.erase(it);
        // The index was counted with the view still in the list. With A, B, C, moving A to index 2
        // means before C; once A is erased that place is index 1, giving B, A, C.
        if (index > old) --index;
    } else {
        view->detachFromSuperview();
    }
    // Clamped after the removal, as the list may have become shorter; an index that is too large
    // puts the view in front.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = weak_from_this();
    // A change of order within one parent moves nothing to a new superview or window, so no hooks
    // run.
    if (!sameParent) {
        view->didMoveToSuperview();
        view->notifyMovedToWindow();
    }
    endEditingIfWindowLeft(editing.responder, editing.window);
}

// A sibling that is not in this view sends the new view to the back. The sibling's index is taken
// before the view is removed, and insertSubview corrects for that.
void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    insertSubview(view, it == subviews_.end() ? 0 : static_cast<std::size_t>(it - subviews_.begin()));
}

// Here an unknown sibling puts the view at the front instead.
void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    insertSubview(view, it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

void View::removeFromSuperview() {
    if (!superview_.lock()) return;
    auto keep = shared_from_this();
    // Taken before the detach, after which the old window can no longer be reached from the field.
    const EditingInside editing(*this);
    detachFromSuperview();
    endEditingIfWindowLeft(editing.responder, editing.window);
}

// Leaves the focus alone: insertSubview and removeFromSuperview deal with it when the whole move
// is over.
void View::detachFromSuperview() {
    auto parent = superview_.lock();
    if (!parent) return;
    // The parent's list may hold the last reference, and the hooks below still need the view.
    auto keep = shared_from_this();
    auto& list = parent->subviews_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    superview_.reset();
    didMoveToSuperview();
    notifyMovedToWindow();
}

// Tells a view before its subviews. The loop walks the live list, so a subview's hook must not
// change its parent's list.
void View::notifyMovedToWindow() {
    didMoveToWindow();
    for (auto& s : subviews_) s->notifyMovedToWindow();
}

// The end of the list is the front. Only the order changes, so no hooks run, and a view that is
// not a subview is ignored.
void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.push_back(view);
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), view);
}

// A view counts as its own descendant, which lets EditingInside also find a moved view that has
// the focus itself.
bool View::isDescendantOf(const View& other) const {
    for (const View* v = this; v; ) {
        if (v == &other) return true;
        auto p = v->superview_.lock();
        v = p.get();
    }
    return false;
}

// Searches depth first, starting with this view, and the first match wins.
std::shared_ptr<View> View::viewWithTag(long tag) {
    if (tag_ == tag) return shared_from_this();
    for (auto& s : subviews_)
        if (auto v = s->viewWithTag(tag)) return v;
    return nullptr;
}

// Climbs to the root and returns it if it is a Window, else null; a Window returns itself. The
// view must be owned by a shared pointer.
std::shared_ptr<Window> View::window() const {
    std::shared_ptr<const View> v = shared_from_this();
    while (auto p = v->superview_.lock()) v = p;
    return std::dynamic_pointer_cast<Window>(std::const_pointer_cast<View>(v));
}

// The nearest view up the chain with its own tint decides; with none set there is no value.
std::optional<Color> View::tintColor() const {
    if (tintColor_) return tintColor_;
    if (auto p = superview_.lock()) return p->tintColor();
    return std::nullopt;
}

// One disabled, hidden or nearly transparent ancestor is enough to block touches. Being in a
// window is not required, so a detached view can still pass.
bool View::receivesTouches() const {
    for (const View* v = this; v;) {
        if (!v->userInteractionEnabled_ || v->hidden_ || v->alpha_ < 0.01) return false;
        auto p = v->superview_.lock();
        v = p.get();
    }
    return true;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    if (!g) return;
    // A recognizer belongs to one view at a time. Adding it again to the same view moves it to the
    // end of the list.
    if (auto old = g->view_.lock()) old->removeGestureRecognizer(g);
    gestures_.push_back(g);
    g->view_ = weak_from_this();
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    auto it = std::find(gestures_.begin(), gestures_.end(), g);
    if (it == gestures_.end()) return;
    gestures_.erase(it);
    g->view_.reset();
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before the call, so that a layout request made inside layoutSubviews is kept for
        // the next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Subviews are visited even when this view needs no layout, as one of them may.
    for (auto& s : subviews_) s->layoutIfNeeded();
}

void View::sizeToFit() {
    Size s = sizeThatFits(frame_.size());
    setFrame({frame_.x, frame_.y, s.width, s.height});
}

// The changes are applied at once and only the completion waits: a duration of 0.3 with a delay of
// 0.1 runs it after 0.4 on the main loop's clock, with true. Duration and delay are also logged
// for recordedAnimations.
void View::animate(double duration, const std::function<void()>& animations, std::function<void(bool)> completion,
                   double delay) {
    animationLog().push_back({duration, delay});
    if (animations) animations();
    if (completion) RunLoop::main().postAfter(duration + delay, [c = std::move(completion)] { c(true); });
}

const std::vector<AnimationRecord>& View::recordedAnimations() { return animationLog(); }
void View::clearRecordedAnimations() { animationLog().clear(); }

// typeid on the object gives its actual class, so a Label called through a View reference still
// reports Label.
std::string View::className() const { return demangledClassName(typeid(*this)); }

// ---------------------------------------------------------------------------
// Scroll view

void ScrollView::setFrame(Rect frame) {
    View::setFrame(frame);
    // A larger frame lowers the furthest allowed offset, so the current one may have to be pulled
    // back.
    keepWithinContent();
}

void ScrollView::setContentSize(Size s) {
    contentSize_ = s;
    keepWithinContent();
}

// Content 1000 high in a view 400 high, without insets, allows an offset up to 600, so 700 is
// pulled back to 600. Content shorter than the view gives the negative leading inset as the limit.
// Offsets below the lower end are left as they are.
void ScrollView::keepWithinContent() {
    const Rect b = bounds();
    const double maxX = std::max(-contentInset_.left, contentSize_.width + contentInset_.right - b.width);
    const double maxY = std::max(-contentInset_.top, contentSize_.height + contentInset_.bottom - b.height);
    // Leaves early so that the delegate is not told of a scroll that did not happen.
    if (b.x <= maxX && b.y <= maxY) return;
    setContentOffset({std::min(b.x, maxX), std::min(b.y, maxY)});
}

// The offset is the origin of the bounds; the size is unchanged, so the frame stays put. The value
// is not limited to the content, and the delegate is told even if the offset is the same.
void ScrollView::setContentOffset(Point p, bool) {
    Rect b = bounds();
    b.x = p.x;
    b.y = p.y;
    setBounds(b);
    didScroll();
}

void ScrollView::setZoomScale(double z, bool) {
    // std::clamp needs its low bound not to exceed the high one, so a maximum below the minimum is
    // raised to it.
    zoomScale_ = std::clamp(z, minZoom_, std::max(minZoom_, maxZoom_));
    if (auto d = scrollDelegate_.lock()) d->scrollViewDidZoom(*this);
}

void ScrollView::didScroll() {
    if (auto d = scrollDelegate_.lock()) d->scrollViewDidScroll(*this);
}

void ScrollView::simulateScroll(Point offset) {
    if (!scrollEnabled_ || !receivesTouches()) return;
    auto keep = shared_from_this();
    if (auto d = scrollDelegate_.lock()) d->scrollViewWillBeginDragging(*this);
    dragTo(offset);
    // The delegate is looked up again because the earlier callbacks may have released or replaced
    // it.
    if (auto d = scrollDelegate_.lock()) {
        d->scrollViewDidEndDragging(*this, false);
        d->scrollViewDidEndDecelerating(*this);
    }
}

// The destructor restores the earlier flag even if a callback throws. It puts back the old value
// rather than false, so a nested drag does not end the outer one.
void ScrollView::dragTo(Point offset) {
    struct Drag {
        bool& dragging;
        bool was;
        ~Drag() { dragging = was; }
    } drag{dragging_, std::exchange(dragging_, true)};
    setContentOffset(offset);
}

// ---------------------------------------------------------------------------
// Controls

Size Label::sizeThatFits(Size) const {
    double width = 0;
    int lineCount = 0;
    std::string_view rest = text_;
    for (;;) {
        auto end = rest.find('\n');
        width = std::max(width, textWidth(rest.substr(0, end), font_));
        ++lineCount;
        // The check comes after counting, so a trailing newline adds an empty line: "a\n" counts
        // as two.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    // A limit of zero means any number of lines.
    if (lines_ > 0) lineCount = std::min(lineCount, lines_);
    return {width, text_.empty() ? 0 : lineCount * lineHeight(font_)};
}

int Control::addAction(ControlEvent event, Action action) {
    int token = nextToken_++;
    // Shared ownership lets sendActions keep a handler alive even if it removes itself while
    // running.
    actions_.push_back({token, event, std::make_shared<Action>(std::move(action))});
    return token;
}

void Control::removeAction(int token) {
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](const Entry& e) { return e.token == token; }),
                   actions_.end());
}

std::size_t Control::actionCount(ControlEvent event) const {
    return static_cast<std::size_t>(std::count_if(actions_.begin(), actions_.end(), [&](const Entry& e) { return e.event == event; }));
}

// The handlers are collected before the first one runs. One added meanwhile waits for the next
// event, and one removed meanwhile still runs this time.
void Control::sendActions(ControlEvent event) {
    auto keep = shared_from_this();
    std::vector<std::shared_ptr<Action>> run;
    for (auto& e : actions_)
        if (e.event == event) run.push_back(e.action);
    for (auto& a : run) (*a)(*this);
}

// Falls back to the normal title only if the state has no entry; an empty title set for a state is
// used as it is.
std::string Button::title(ControlState state) const {
    auto it = titles_.find(state);
    if (it != titles_.end()) return it->second;
    it = titles_.find(ControlState::Normal);
    return it == titles_.end() ? std::string() : it->second;
}

// Disabled wins over selected when both apply.
std::string Button::currentTitle() const {
    if (!isEnabled()) return title(ControlState::Disabled);
    if (isSelected()) return title(ControlState::Selected);
    return title(ControlState::Normal);
}

std::optional<Color> Button::titleColor(ControlState state) const {
    auto it = titleColors_.find(state);
    if (it != titleColors_.end()) return it->second;
    it = titleColors_.find(ControlState::Normal);
    if (it != titleColors_.end()) return it->second;
    return std::nullopt;
}

std::shared_ptr<Image> Button::image(ControlState state) const {
    auto it = images_.find(state);
    // Unlike titles, an entry that holds null also falls back to the normal image.
    if (it != images_.end() && it->second) return it->second;
    it = images_.find(ControlState::Normal);
    return it == images_.end() ? nullptr : it->second;
}

std::shared_ptr<Image> Button::backgroundImage(ControlState state) const {
    auto it = backgrounds_.find(state);
    if (it != backgrounds_.end() && it->second) return it->second;
    it = backgrounds_.find(ControlState::Normal);
    return it == backgrounds_.end() ? nullptr : it->second;
}

void Button::setImageName(std::string name) {
    imageName_ = std::move(name);
    setImage(Image::named(imageName_));
}

bool Button::simulateTap() {
    // Checked once for the whole tap: a TouchDown handler that disables the button does not stop
    // TouchUpInside.
    if (!isEnabled() || !receivesTouches()) return false;
    sendActions(ControlEvent::TouchDown);
    sendActions(ControlEvent::TouchUpInside);
    return true;
}

ImageView::ImageView(std::shared_ptr<Image> image) : View(), image_(std::move(image)) {
    // Touches are off from the start, which also blocks the subviews, as receivesTouches checks
    // every ancestor.
    setUserInteractionEnabled(false);
    if (image_) setFrame({0, 0, image_->size().width, image_->size().height});
}

namespace {
// A raw pointer that does not own the view, hence the clearing in the destructors.
View*& responderSlot() {
    static View* current = nullptr;
    return current;
}

int& keyboardTransitions() {
    static int depth = 0;
    return depth;
}

// One change of focus, however many steps it takes (the field that had it
// gives it up, the next takes it): the keyboard's coming or going is posted
// once, when the outermost change ends.
class KeyboardTransition {
public:
    KeyboardTransition() {
        // Only the outermost change notes the starting state. Going from one field to another
        // passes through an empty slot, but the keyboard is up before and after, so nothing is
        // posted.
        if (keyboardTransitions()++ == 0) wasUp_ = responderSlot() != nullptr;
    }
    ~KeyboardTransition() {
        if (--keyboardTransitions() != 0) return;
        const bool up = responderSlot() != nullptr;
        if (up != wasUp_)
            NotificationCenter::defaultCenter().post(up ? kKeyboardWillShowNotification : kKeyboardWillHideNotification);
    }
    KeyboardTransition(const KeyboardTransition&) = delete;
    KeyboardTransition& operator=(const KeyboardTransition&) = delete;

private:
    bool wasUp_ = false;
};
} // namespace

View* Responder::current() { return responderSlot(); }
void Responder::set(View* v) {
    // On its own this posts the notification when it returns; inside a larger change it leaves
    // that to the outer one.
    KeyboardTransition transition;
    responderSlot() = v;
}
void Responder::reset() { responderSlot() = nullptr; }

// A field that goes away takes the focus with it, without a notification:
// it may be going at the end of the process, after the notification center.
TextField::~TextField() {
    if (Responder::current() == this) Responder::reset();
}

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    // Held from the start: the field that stops being edited, or a delegate,
    // may let go of this one.
    auto keep = shared_from_this();
    KeyboardTransition transition;
    auto d = delegate_.lock();
    // This field's delegate is asked before the other field is disturbed, so a refusal leaves the
    // focus where it was.
    if (d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (auto* other = Responder::current()) {
        if (auto* tf = dynamic_cast<TextField*>(other)) {
            // The other field's delegate can refuse to let go, which ends the attempt; a TextView
            // always lets go.
            if (!tf->resignFirstResponder()) return false;
        } else if (auto* tv = dynamic_cast<TextView*>(other)) {
            tv->resignFirstResponder();
        }
    }
    Responder::set(this);
    if (d) d->textFieldDidBeginEditing(*this);
    sendActions(ControlEvent::EditingDidBegin);
    return true;
}

// Returns true if the field does not have the focus, and false only when its delegate refuses.
bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto d = delegate_.lock();
    if (d && !d->textFieldShouldEndEditing(*this)) return false;
    endEditing();
    return true;
}

// Ends editing without asking the delegate, as resignFirstResponder has already done so.
void TextField::endEditing() {
    if (!isFirstResponder()) return;
    auto keep = shared_from_this();
    auto d = delegate_.lock();
    // The focus goes first, so the delegate and the actions find the field no longer being edited.
    Responder::set(nullptr);
    if (d) d->textFieldDidEndEditing(*this);
    sendActions(ControlEvent::EditingDidEnd);
}

bool TextField::simulateBeginEditing() {
    if (!isEnabled() || !receivesTouches()) return false;
    return becomeFirstResponder();
}

void TextField::simulateTyping(const std::string& typed) {
    if (!isFirstResponder() && !simulateBeginEditing()) return;
    auto keep = shared_from_this();
    std::size_t i = 0;
    while (i < typed.size()) {
        // One keystroke is one UTF-8 character.
        std::size_t len = 1;
        // Plain char may be signed, and bytes from 0x80 up would then compare as negative. The
        // lead byte gives the length: "é" is 0xC3 0xA9, so 0xC3 makes one key of two bytes.
        unsigned char c = static_cast<unsigned char>(typed[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        std::string key = typed.substr(i, len);
        i += len;
        auto d = delegate_.lock();
        // A refused key is skipped and typing goes on with the next. Positions are in bytes, and
        // typing is at the end of the text.
        if (d && !d->shouldChangeCharacters(*this, text_.size(), 0, key)) continue;
        text_ += key;
        sendActions(ControlEvent::EditingChanged);
    }
}

void TextField::simulateDeleteBackward() {
    if (!isFirstResponder() || text_.empty()) return;
    // Steps back over UTF-8 continuation bytes to the start of the last character. For "é", two
    // bytes long, start goes from 1 to 0 and both bytes are erased.
    std::size_t start = text_.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) --start;
    auto d = delegate_.lock();
    if (d && !d->shouldChangeCharacters(*this, start, text_.size() - start, "")) return;
    text_.erase(start);
    sendActions(ControlEvent::EditingChanged);
}

void TextField::simulateReturn() {
    if (!isFirstResponder()) return;
    auto keep = shared_from_this();
    auto d = delegate_.lock();
    // The answer is not used and the field keeps the focus unless the delegate or an action gives
    // it up.
    if (d) d->textFieldShouldReturn(*this);
    sendActions(ControlEvent::EditingDidEndOnExit);
}

TextView::~TextView() {
    if (Responder::current() == this) Responder::reset();
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    // A read-only view cannot take the focus, though one that already has it reports success
    // above.
    if (!editable_) return false;
    // The field that stops being edited may let go of this view.
    auto keep = shared_from_this();
    KeyboardTransition transition;
    if (auto* other = Responder::current()) {
        if (auto* tf = dynamic_cast<TextField*>(other)) tf->resignFirstResponder();
    }
    Responder::set(this);
    if (auto d = delegate_.lock()) d->textViewDidBeginEditing(*this);
    return true;
}

// The delegate has no say here; it is told once the focus is gone.
bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    Responder::set(nullptr);
    if (auto d = delegate_.lock()) d->textViewDidEndEditing(*this);
    return true;
}

void TextView::simulateTyping(const std::string& typed) {
    if (!editable_ || !receivesTouches()) return;
    if (!isFirstResponder()) becomeFirstResponder();
    // The whole string goes in as one change with one report, not key by key as in TextField.
    text_ += typed;
    if (auto d = delegate_.lock()) d->textViewDidChange(*this);
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    // Without this option a stopped indicator stays visible.
    if (hidesWhenStopped_) setHidden(true);
}

void ScrollView::setRefreshControl(std::shared_ptr<RefreshControl> control) {
    // The old control leaves the view tree first, or it would stay behind as an ordinary subview.
    if (refreshControl_) refreshControl_->removeFromSuperview();
    refreshControl_ = std::move(control);
    if (refreshControl_) addSubview(refreshControl_);
}

std::string SegmentedControl::titleForSegment(long index) const {
    return index >= 0 && index < numberOfSegments() ? titles_[static_cast<std::size_t>(index)] : std::string();
}

void SegmentedControl::setTitleForSegment(std::string title, long index) {
    if (index >= 0 && index < numberOfSegments()) titles_[static_cast<std::size_t>(index)] = std::move(title);
}

void SegmentedControl::insertSegment(std::string title, long index) {
    index = std::clamp(index, 0L, numberOfSegments());
    titles_.insert(titles_.begin() + index, std::move(title));
    // Keeps the same segment selected: with B selected in A, B, inserting at 0 moves the selection
    // from 1 to 2.
    if (selected_ >= index) ++selected_;
}

void SegmentedControl::removeAllSegments() {
    titles_.clear();
    selected_ = kNoSegment;
}

// An index out of range clears the selection. Setting it from code sends no ValueChanged, unlike a
// tap.
void SegmentedControl::setSelectedSegmentIndex(long index) {
    selected_ = index >= 0 && index < numberOfSegments() ? index : kNoSegment;
}

bool SegmentedControl::simulateTapOnSegment(long index) {
    if (!isEnabled() || !receivesTouches() || index < 0 || index >= numberOfSegments()) return false;
    // Tapping the selected segment counts as handled, but nothing changed, so no event is sent.
    if (index == selected_) return true;
    selected_ = index;
    sendActions(ControlEvent::ValueChanged);
    return true;
}

bool RefreshControl::simulatePull() {
    if (refreshing_ || !isEnabled() || !receivesTouches()) return false;
    // Set before the handlers run, so they see the refresh as under way, and further pulls are
    // refused while it stays set.
    refreshing_ = true;
    sendActions(ControlEvent::ValueChanged);
    return true;
}

bool Switch::simulateToggle() {
    if (!isEnabled() || !receivesTouches()) return false;
    // Flipped first, so that handlers read the new value.
    on_ = !on_;
    sendActions(ControlEvent::ValueChanged);
    return true;
}

} // namespace platform
