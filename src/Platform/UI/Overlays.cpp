/*
 * Puts three kinds of overlay on screen: popups on a mask, one shared progress spinner, and
 * popovers that host a screen. Popups and popovers join a static list when shown and leave it when
 * dismissed, and that list keeps them alive even if the caller drops its reference. The spinner is
 * a single static state whose overlay pointer doubles as its visible flag. Showing and dismissing
 * finish within the call, callbacks included; only a popup's timed dismissal arrives later,
 * through the main run loop. The reset functions clear this process-wide state without running
 * callbacks.
 */
#include "Platform/UI/Overlays.h"

#include <algorithm>

#include "Platform/Core/Device.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {

// Shown popups in the order they were shown. The strong references matter: the timed dismissal
// holds only a weak one, so without this list a popup dropped by its caller would vanish early.
std::vector<std::shared_ptr<Popup>>& popups() {
    static std::vector<std::shared_ptr<Popup>> list;
    return list;
}

std::vector<std::shared_ptr<PopoverController>>& popovers() {
    static std::vector<std::shared_ptr<PopoverController>> list;
    return list;
}

Rect overlayBounds() {
    if (auto w = Application::shared().keyWindow()) return w->bounds();
    return Device::current().screenBounds();
}

// The mask behind a popup: a plain view the dump can name.
class PopupMaskView : public View {
public:
    using View::View;
};

class SpinnerOverlayView : public View {
public:
    using View::View;
};

} // namespace

// ---------------------------------------------------------------------------
// Popup

std::shared_ptr<Popup> Popup::make(std::shared_ptr<View> contentView, ShowType show, DismissType dismiss, MaskType mask,
                                   bool dismissOnBackgroundTouch, bool dismissOnContentTouch) {
    auto p = std::make_shared<Popup>();
    p->content_ = std::move(contentView);
    p->showType_ = show;
    p->dismissType_ = dismiss;
    p->maskType_ = mask;
    p->onBackground_ = dismissOnBackgroundTouch;
    p->onContent_ = dismissOnContentTouch;
    return p;
}

void Popup::show(Layout layout) { showWithDuration(0, layout); }

void Popup::showWithDuration(double seconds, Layout layout) {
    // A second show while showing is ignored entirely: layout, duration and the running timer stay
    // as they were.
    if (showing_) return;
    auto self = shared_from_this();
    layout_ = layout;
    duration_ = seconds;
    Rect b = overlayBounds();
    container_ = std::make_shared<PopupMaskView>(b);
    if (maskType_ == MaskType::Dimmed) container_->setBackgroundColor(Color::rgba(0, 0, 0, 0.5));
    container_->setUserInteractionEnabled(maskType_ != MaskType::None);
    if (content_) {
        Rect f = content_->frame();
        // Centred unless the layout pins one axis. A 200x100 content in 320x480 bounds lands at
        // (60, 190); Bottom moves y to 380 and Right moves x to 120, the other axis staying
        // centred.
        double x = (b.width - f.width) / 2, y = (b.height - f.height) / 2;
        if (layout == Layout::Top) y = 0;
        if (layout == Layout::Bottom) y = b.height - f.height;
        if (layout == Layout::Left) x = 0;
        if (layout == Layout::Right) x = b.width - f.width;
        content_->setFrame({x, y, f.width, f.height});
        container_->addSubview(content_);
    }
    // Without a key window the mask stays unattached, yet the popup still counts as showing and
    // must be dismissed.
    if (auto w = Application::shared().keyWindow()) w->addSubview(container_);
    showing_ = true;
    popups().push_back(self);
    View::animate(showType_ == ShowType::None ? 0 : 0.15, {});
    if (didFinishShowingCompletion) {
        // Called through a copy, so the callback can replace or clear the member while it runs.
        auto done = didFinishShowingCompletion;
        done();
    }
    if (seconds > 0) {
        std::weak_ptr<Popup> weak = self;
        autoDismiss_ = RunLoop::main().postAfter(seconds, [weak] {
            if (auto p = weak.lock()) p->dismiss(true);
        });
    }
}

void Popup::dismiss(bool animated) {
    if (!showing_) return;
    // Leaving the list may release the last other reference; this one keeps the members valid for
    // the final callback.
    auto self = shared_from_this();
    // Cancelled first, so a popup dismissed by hand and shown again isn't closed by the earlier
    // timer.
    autoDismiss_.cancel();
    if (willStartDismissingCompletion) {
        auto will = willStartDismissingCompletion;
        will();
    }
    // The flag, the views and the list entry are all cleared before the finish callback, so that
    // callback can show the same popup again.
    showing_ = false;
    if (content_) content_->removeFromSuperview();
    if (container_) container_->removeFromSuperview();
    container_.reset();
    auto& list = popups();
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    if (animated && dismissType_ != DismissType::None) View::animate(0.15, {});
    if (didFinishDismissingCompletion) {
        auto done = didFinishDismissingCompletion;
        done();
    }
}

void Popup::dismissAllPopups() {
    // Works on a copy because dismiss erases from the shared list. A popup that a callback shows
    // meanwhile isn't in the copy and stays up.
    auto list = popups();
    for (auto& p : list) p->dismiss(false);
}

std::vector<std::shared_ptr<Popup>> Popup::visiblePopups() { return popups(); }

bool Popup::simulateBackgroundTouch() {
    // A popup with MaskType::None has no background to touch, whatever its dismiss setting says.
    if (!showing_ || !onBackground_ || maskType_ == MaskType::None) return false;
    dismiss(true);
    return true;
}

bool Popup::simulateContentTouch() {
    if (!showing_ || !onContent_) return false;
    dismiss(true);
    return true;
}

void Popup::resetAll() {
    // Iterating the list itself works here because nothing in the loop adds or erases entries;
    // going through dismiss would change it and run the callbacks.
    for (auto& p : popups()) {
        p->autoDismiss_.cancel();
        p->showing_ = false;
        if (p->container_) p->container_->removeFromSuperview();
    }
    popups().clear();
}

// ---------------------------------------------------------------------------
// Progress spinner

namespace {
// Everything the static spinner calls share. A non-null overlay means visible; the two counters
// and the defaults outlive a dismissal and go back to their initial values only in reset.
struct SpinnerState {
    std::shared_ptr<View> overlay;
    std::string status;
    ProgressSpinner::Style style = ProgressSpinner::Style::Light;
    ProgressSpinner::MaskType mask = ProgressSpinner::MaskType::None;
    ProgressSpinner::AnimationType animation = ProgressSpinner::AnimationType::Flat;
    std::optional<Color> background;
    int shows = 0;
    int dismisses = 0;
};
SpinnerState& spinner() {
    static SpinnerState s;
    return s;
}
} // namespace

void ProgressSpinner::show(const std::string& status) {
    std::shared_ptr<View> host = Application::shared().keyWindow();
    showInView(host, status);
}

// Shows don't nest. Three calls raise the count to 3 but share one overlay, which takes the latest
// status and host, and a single dismiss removes it. A null view gives an overlay of screen size
// that is attached to nothing but still reports as visible.
void ProgressSpinner::showInView(const std::shared_ptr<View>& view, const std::string& status) {
    auto& s = spinner();
    ++s.shows;
    s.status = status;
    Rect b = view ? view->bounds() : Device::current().screenBounds();
    if (!s.overlay) {
        s.overlay = std::make_shared<SpinnerOverlayView>(b);
        // Centres the 40x40 indicator by stepping back half its size: in 320x480 bounds it sits at
        // (140, 220).
        auto indicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::WhiteLarge,
                                                                 Rect{b.width / 2 - 20, b.height / 2 - 20, 40, 40});
        indicator->startAnimating();
        s.overlay->addSubview(indicator);
    }
    s.overlay->setFrame(b);
    // The background is read here, so a colour set while the spinner is up takes effect at the
    // next show.
    s.overlay->setBackgroundColor(s.background);
    if (view && s.overlay->superview() != view) view->addSubview(s.overlay);
    else if (view) view->bringSubviewToFront(s.overlay);
    s.overlay->setHidden(false);
}

void ProgressSpinner::dismiss() {
    auto& s = spinner();
    // A dismissal with nothing shown isn't counted.
    if (!s.overlay) return;
    ++s.dismisses;
    s.overlay->removeFromSuperview();
    s.overlay.reset();
    s.status.clear();
}

bool ProgressSpinner::isVisible() { return spinner().overlay != nullptr; }
std::string ProgressSpinner::status() { return spinner().status; }
void ProgressSpinner::setDefaultStyle(Style st) { spinner().style = st; }
void ProgressSpinner::setDefaultMaskType(MaskType m) { spinner().mask = m; }
void ProgressSpinner::setDefaultAnimationType(AnimationType a) { spinner().animation = a; }
void ProgressSpinner::setBackgroundColor(std::optional<Color> c) { spinner().background = c; }
ProgressSpinner::Style ProgressSpinner::defaultStyle() { return spinner().style; }
ProgressSpinner::AnimationType ProgressSpinner::defaultAnimationType() { return spinner().animation; }
std::optional<Color> ProgressSpinner::backgroundColor() { return spinner().background; }
int ProgressSpinner::showCount() { return spinner().shows; }
int ProgressSpinner::dismissCount() { return spinner().dismisses; }

void ProgressSpinner::reset() {
    auto& s = spinner();
    // Overwriting the state only drops this reference; the host view would go on showing the
    // overlay if it weren't detached first.
    if (s.overlay) s.overlay->removeFromSuperview();
    s = SpinnerState{};
}

// ---------------------------------------------------------------------------
// Popovers

void PopoverController::setContentViewController(std::shared_ptr<ViewController> vc, bool) {
    if (vc == content_) return;
    // Swapping the content of a visible popover tells the old screen it disappeared before the new
    // one appears. A hidden popover just stores the new screen.
    bool wasVisible = visible_;
    if (wasVisible && content_) {
        content_->beginAppearanceTransition(false, false);
        content_->endAppearanceTransition();
    }
    content_ = std::move(vc);
    if (wasVisible && content_) {
        content_->beginAppearanceTransition(true, false);
        content_->endAppearanceTransition();
    }
}

void PopoverController::present(bool animated) {
    auto self = shared_from_this();
    if (!visible_) popovers().push_back(self);
    // Presenting again while visible adds no second list entry and repeats neither sizing nor
    // appearance callbacks; only the source set by the caller changes.
    bool wasVisible = visible_;
    visible_ = true;
    if (content_ && !wasVisible) {
        // The screen's preferred size replaces the stored one if its width is above zero. A
        // preferred 200x300 gives that frame; a width of 0 keeps the current size, 320x480 by
        // default.
        if (content_->preferredContentSize().width > 0) size_ = content_->preferredContentSize();
        content_->view()->setFrame({0, 0, size_.width, size_.height});
        // Without a visible key window the popover counts as visible, but its screen gets no
        // appearance callbacks.
        bool onScreen = Application::shared().keyWindow() && Application::shared().keyWindow()->isVisible();
        if (onScreen) {
            content_->beginAppearanceTransition(true, animated);
            content_->endAppearanceTransition();
        }
    }
}

void PopoverController::presentFromRect(Rect rect, const std::shared_ptr<View>& inView, unsigned, bool animated) {
    sourceRect_ = rect;
    sourceView_ = inView;
    sourceItem_.reset();
    present(animated);
}

void PopoverController::presentFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, unsigned, bool animated) {
    sourceItem_ = item;
    sourceView_.reset();
    present(animated);
}

void PopoverController::dismiss(bool animated) {
    if (!visible_) return;
    auto self = shared_from_this();
    visible_ = false;
    // Skips a screen that never appeared because the popover was presented off screen, which keeps
    // appear and disappear calls paired.
    if (content_ && content_->appearanceState() != AppearanceState::Disappeared) {
        content_->beginAppearanceTransition(false, animated);
        content_->endAppearanceTransition();
    }
    auto& list = popovers();
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
}

bool PopoverController::simulateTapOutside() {
    if (!visible_) return false;
    // dismiss takes the popover off the list, so this reference keeps it valid for the delegate
    // call after it.
    auto self = shared_from_this();
    // Locked once, so the delegate that allowed the dismissal is also the one told of it. With no
    // delegate the tap always dismisses.
    auto d = delegate_.lock();
    if (d && !d->popoverControllerShouldDismissPopover(*this)) return false;
    dismiss(true);
    if (d) d->popoverControllerDidDismissPopover(*this);
    return true;
}

std::vector<std::shared_ptr<PopoverController>> PopoverController::visiblePopovers() { return popovers(); }

void PopoverController::resetAll() {
    for (auto& p : popovers()) p->visible_ = false;
    popovers().clear();
}

} // namespace platform
