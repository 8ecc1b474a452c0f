/*
 * Slides a front panel aside to reveal a right or a rear panel behind it. The current position
 * decides both the front's offset and which side panel has its view in the tree, and
 * layoutPanels() turns that into frames. Toggles, taps and the end of a drag go through
 * setFrontViewPosition(), which tells the delegate, runs the side panels' appearance calls and
 * lays out. Panels set before the view is loaded become child controllers in loadView().
 */
#include "Platform/UI/RevealViewController.h"

#include <algorithm>

#include "Platform/Core/Device.h"

namespace platform {

const char* frontViewPositionName(FrontViewPosition p) {
    switch (p) {
    case FrontViewPosition::LeftSideMostRemoved: return "LeftSideMostRemoved";
    case FrontViewPosition::LeftSideMost: return "LeftSideMost";
    case FrontViewPosition::LeftSide: return "LeftSide";
    case FrontViewPosition::Left: return "Left";
    case FrontViewPosition::Right: return "Right";
    case FrontViewPosition::RightMost: return "RightMost";
    case FrontViewPosition::RightMostRemoved: return "RightMostRemoved";
    }
    return "?";
}

namespace {
// Both tests rely on the order in which FrontViewPosition declares its values. Left passes
// neither, so at most one side panel shows at a time.
bool showsRight(FrontViewPosition p) { return p < FrontViewPosition::Left; }
bool showsRear(FrontViewPosition p) { return p > FrontViewPosition::Left; }
constexpr double kQuickSwipeVelocity = 250;
} // namespace

RevealViewController::RevealViewController(std::shared_ptr<ViewController> rear, std::shared_ptr<ViewController> front)
    : rear_(std::move(rear)), front_(std::move(front)) {}

// Makes a panel a child controller once. Null and a panel that is already a child return at once,
// so callers may call it freely.
void RevealViewController::adopt(const std::shared_ptr<ViewController>& vc) {
    if (!vc || vc->parentViewController().get() == this) return;
    addChildViewController(vc);
    vc->didMoveToParentViewController(this);
}

// The front counts at every position, a side panel only while the position reveals it.
std::vector<std::shared_ptr<ViewController>> RevealViewController::appearanceChildren() const {
    std::vector<std::shared_ptr<ViewController>> out;
    if (front_) out.push_back(front_);
    if (right_ && showsRight(position_)) out.push_back(right_);
    if (rear_ && showsRear(position_)) out.push_back(rear_);
    return out;
}

void RevealViewController::loadView() {
    auto v = std::make_shared<View>(Device::current().screenBounds());
    v->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    setView(v);
    adopt(front_);
    adopt(rear_);
    adopt(right_);
    layoutPanels();
}

// The x of the front panel's frame at each position. With the default widths of 260 and the
// overdraw of 60 that is -320, -260, 0, 260 and 320 from left to right; the Removed positions
// share the offset of their neighbour. The one overdraw value serves both sides.
double RevealViewController::frontOffset(FrontViewPosition p) const {
    switch (p) {
    case FrontViewPosition::LeftSideMostRemoved:
    case FrontViewPosition::LeftSideMost: return -(rightRevealWidth_ + rightOverdraw_);
    case FrontViewPosition::LeftSide: return -rightRevealWidth_;
    case FrontViewPosition::Left: return 0;
    case FrontViewPosition::Right: return rearRevealWidth_;
    case FrontViewPosition::RightMost:
    case FrontViewPosition::RightMostRemoved: return rearRevealWidth_ + rightOverdraw_;
    }
    return 0;
}

// Brings the view tree in line with position_. It may be called at any time: without a loaded view
// it does nothing, and panels already in place just get their frame again.
void RevealViewController::layoutPanels() {
    if (!isViewLoaded()) return;
    auto v = view();
    Rect b = v->bounds();
    auto place = [&](const std::shared_ptr<ViewController>& vc, bool shown, Rect frame, bool below) {
        if (!vc) return;
        if (!shown) {
            // Only a view that sits directly in ours is removed, and an unloaded panel is left
            // alone, so hiding it doesn't load its view.
            if (vc->isViewLoaded() && vc->view()->superview() == v) vc->view()->removeFromSuperview();
            return;
        }
        auto pv = vc->view();
        pv->setFrame(frame);
        if (pv->superview() != v) {
            if (below)
                v->insertSubview(pv, 0);
            else
                v->addSubview(pv);
        }
    };
    // Side panels go in at index 0, below the front, so that the front covers them until it slides
    // away.
    place(right_, showsRight(position_), {b.width - rightRevealWidth_, 0, rightRevealWidth_, b.height}, true);
    place(rear_, showsRear(position_), {0, 0, rearRevealWidth_, b.height}, true);
    if (front_) {
        auto fv = front_->view();
        fv->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        fv->setFrame({frontOffset(position_), 0, b.width, b.height});
        // Bringing the front forward on each layout keeps it above the side panels, whatever order
        // the views were added in.
        if (fv->superview() != v) v->addSubview(fv);
        else v->bringSubviewToFront(fv);
    }
}

void RevealViewController::setFrontViewController(const std::shared_ptr<ViewController>& vc, bool animated) {
    if (vc == front_) return;
    // Holds this controller alive to the end of the method, even if one of the calls below drops
    // the last outside reference.
    auto keep = shared_from_this();
    bool onScreen = appearanceState() == AppearanceState::Appeared;
    auto old = front_;
    if (old) {
        // The appearance calls enclose the removal of the view, and are made only while this
        // controller itself has appeared.
        if (onScreen) old->beginAppearanceTransition(false, animated);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        if (onScreen) old->endAppearanceTransition();
        old->willMoveToParentViewController(nullptr);
        old->removeFromParentViewController();
    }
    front_ = vc;
    if (isViewLoaded()) {
        adopt(front_);
        // Begins before layoutPanels() puts the new front's view in the tree and ends after it,
        // mirroring the way the old front left.
        if (front_ && onScreen) front_->beginAppearanceTransition(true, animated);
        layoutPanels();
        if (front_ && onScreen) front_->endAppearanceTransition();
    }
}

void RevealViewController::setRightViewController(const std::shared_ptr<ViewController>& vc) {
    if (vc == right_) return;
    auto keep = shared_from_this();
    if (right_) {
        if (right_->isViewLoaded()) right_->view()->removeFromSuperview();
        right_->willMoveToParentViewController(nullptr);
        right_->removeFromParentViewController();
    }
    right_ = vc;
    if (isViewLoaded()) {
        adopt(right_);
        layoutPanels();
    }
}

void RevealViewController::setRightViewRevealWidth(double w) {
    rightRevealWidth_ = w;
    layoutPanels();
}

void RevealViewController::setFrontViewPosition(FrontViewPosition p, bool animated) {
    auto keep = shared_from_this();
    // A drag moves the front's frame but not position_, so even a move to the same position has to
    // lay out again. The delegate isn't told and the history gains no entry.
    if (p == position_) {
        layoutPanels(); // snap back after a drag
        return;
    }
    if (auto d = delegate_.lock()) d->willMoveToPosition(*this, p);
    FrontViewPosition old = position_;
    bool onScreen = appearanceState() == AppearanceState::Appeared;
    // A side panel gets appearance calls only if it exists, its visibility differs between the two
    // positions, and this controller is on screen. Going from LeftSide to LeftSideMost, for
    // example, changes nothing for the right panel.
    auto changing = [&](const std::shared_ptr<ViewController>& vc, bool before, bool after) {
        return vc && before != after && onScreen;
    };
    bool rightChanges = changing(right_, showsRight(old), showsRight(p));
    bool rearChanges = changing(rear_, showsRear(old), showsRear(p));
    if (isViewLoaded()) {
        adopt(right_);
        adopt(rear_);
    }
    if (rightChanges) right_->beginAppearanceTransition(showsRight(p), animated);
    if (rearChanges) rear_->beginAppearanceTransition(showsRear(p), animated);
    // Has to be set before the layout, which reads position_ to place the panels.
    position_ = p;
    history_.push_back(p);
    View::animate(animated ? toggleDuration_ : 0, [this] { layoutPanels(); });
    if (rightChanges) right_->endAppearanceTransition();
    if (rearChanges) rear_->endAppearanceTransition();
    if (auto d = delegate_.lock()) d->didMoveToPosition(*this, p);
}

void RevealViewController::revealToggle(bool animated) {
    // Any open panel closes first: from LeftSide, one toggle leads to Left and a second one to
    // Right.
    if (position_ != FrontViewPosition::Left) {
        setFrontViewPosition(FrontViewPosition::Left, animated);
    } else if (rear_) {
        setFrontViewPosition(FrontViewPosition::Right, animated);
    }
}

void RevealViewController::rightRevealToggle(bool animated) {
    // An open rear panel also passes this test, so the toggle then goes straight to LeftSide
    // without stopping at Left.
    setFrontViewPosition(position_ >= FrontViewPosition::Left ? FrontViewPosition::LeftSide : FrontViewPosition::Left,
                         animated);
}

std::shared_ptr<PanGestureRecognizer> RevealViewController::panGestureRecognizer() {
    if (!pan_) {
        // The controller owns the recognizer, so a strong reference in its callback would form a
        // cycle and neither would be freed. Later calls return the same recognizer.
        std::weak_ptr<ViewController> weak = weak_from_this();
        pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& g) {
            if (auto self = std::dynamic_pointer_cast<RevealViewController>(weak.lock()))
                self->handlePan(static_cast<PanGestureRecognizer&>(g));
        });
    }
    return pan_;
}

std::shared_ptr<TapGestureRecognizer> RevealViewController::tapGestureRecognizer() {
    if (!tap_) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        tap_ = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            auto self = std::dynamic_pointer_cast<RevealViewController>(weak.lock());
            if (self && self->position_ != FrontViewPosition::Left) self->setFrontViewPosition(FrontViewPosition::Left, true);
        });
    }
    return tap_;
}

void RevealViewController::handlePan(PanGestureRecognizer& pan) {
    // Without a panel on a side the limit there is 0, so the front can't be dragged that way.
    double minX = right_ ? -(rightRevealWidth_ + rightOverdraw_) : 0;
    double maxX = rear_ ? rearRevealWidth_ + rightOverdraw_ : 0;
    switch (pan.state()) {
    case GestureState::Began:
        // Translations count from here, so a drag that starts with a panel open goes on from the
        // open offset.
        panStartX_ = frontOffset(position_);
        break;
    case GestureState::Changed: {
        // Only the frame follows the finger; position_ and the delegate wait for the end of the
        // drag.
        double x = std::clamp(panStartX_ + pan.translation().x, minX, maxX);
        if (front_ && front_->isViewLoaded()) {
            Rect f = front_->view()->frame();
            f.x = x;
            front_->view()->setFrame(f);
        }
        break;
    }
    case GestureState::Ended: {
        double x = std::clamp(panStartX_ + pan.translation().x, minX, maxX);
        double vx = pan.velocity().x;
        FrontViewPosition target = FrontViewPosition::Left;
        if (x < 0) {
            // A fast swipe decides by its direction, a slower one by distance. With width 260,
            // letting go at x -140 without speed opens the panel, as it is past -130; at the same
            // place a speed of 300 to the right closes it.
            if (vx < -kQuickSwipeVelocity || (vx <= kQuickSwipeVelocity && x < -rightRevealWidth_ / 2))
                target = FrontViewPosition::LeftSide;
            // With bounce back off, a drag past half of the overdraw stays there: beyond -290 with
            // the defaults. Otherwise it settles at LeftSide.
            if (!bounceBack_ && target == FrontViewPosition::LeftSide && x < -(rightRevealWidth_ + rightOverdraw_ / 2))
                target = FrontViewPosition::LeftSideMost;
        } else if (x > 0) {
            if (vx > kQuickSwipeVelocity || (vx >= -kQuickSwipeVelocity && x > rearRevealWidth_ / 2))
                target = FrontViewPosition::Right;
        }
        setFrontViewPosition(target, true);
        break;
    }
    default:
        break;
    }
}

} // namespace platform
