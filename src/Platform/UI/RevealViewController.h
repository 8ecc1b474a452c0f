#pragma once

#include <memory>
#include <vector>

#include "Platform/UI/ViewController.h"

namespace platform {

// Where the front panel sits. Left is its resting place (no panel shown);
// LeftSide moves it left by the right panel's reveal width; Right and beyond
// would show a rear (left) panel.
enum class FrontViewPosition { LeftSideMostRemoved, LeftSideMost, LeftSide, Left, Right, RightMost, RightMostRemoved };

const char* frontViewPositionName(FrontViewPosition p);

class RevealViewController;

class RevealViewControllerDelegate {
public:
    virtual ~RevealViewControllerDelegate() = default;
    virtual void willMoveToPosition(RevealViewController&, FrontViewPosition) {}
    virtual void didMoveToPosition(RevealViewController&, FrontViewPosition) {}
};

// A front panel with a side panel revealed by sliding the front aside. Only
// the right-hand panel is used here; a rear (left) panel is optional.
class RevealViewController : public ViewController {
public:
    RevealViewController(std::shared_ptr<ViewController> rear, std::shared_ptr<ViewController> front);
    RevealViewController() : RevealViewController(nullptr, nullptr) {}

    std::shared_ptr<ViewController> frontViewController() const { return front_; }
    void setFrontViewController(const std::shared_ptr<ViewController>& vc, bool animated = false);
    std::shared_ptr<ViewController> rearViewController() const { return rear_; }
    std::shared_ptr<ViewController> rightViewController() const { return right_; }
    void setRightViewController(const std::shared_ptr<ViewController>& vc);

    FrontViewPosition frontViewPosition() const { return position_; }
    // Tells the delegate (willMoveToPosition) before each move, then moves and
    // reports didMoveToPosition. A move to the current position does nothing.
    void setFrontViewPosition(FrontViewPosition p, bool animated = false);
    // Shows or hides the rear panel; with none, it only closes an open right panel.
    void revealToggle(bool animated);
    // Shows or hides the right panel.
    void rightRevealToggle(bool animated);

    double rightViewRevealWidth() const { return rightRevealWidth_; }
    void setRightViewRevealWidth(double w);
    double rightViewRevealOverdraw() const { return rightOverdraw_; }
    void setRightViewRevealOverdraw(double w) { rightOverdraw_ = w; }
    double rearViewRevealWidth() const { return rearRevealWidth_; }
    void setRearViewRevealWidth(double w) { rearRevealWidth_ = w; }
    bool bounceBackOnOverdraw() const { return bounceBack_; }
    void setBounceBackOnOverdraw(bool b) { bounceBack_ = b; }
    bool stableDragOnOverdraw() const { return stableDrag_; }
    void setStableDragOnOverdraw(bool s) { stableDrag_ = s; }
    double toggleAnimationDuration() const { return toggleDuration_; }
    void setToggleAnimationDuration(double d) { toggleDuration_ = d; }

    // Recognizers for the app to put on a view of its choice (the front panel's).
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer();
    std::shared_ptr<TapGestureRecognizer> tapGestureRecognizer();

    void setDelegate(std::weak_ptr<RevealViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<RevealViewControllerDelegate> delegate() const { return delegate_.lock(); }

    // Test face: every position taken, in order.
    const std::vector<FrontViewPosition>& positionHistory() const { return history_; }

    void loadView() override;

protected:
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

private:
    void adopt(const std::shared_ptr<ViewController>& vc);
    void layoutPanels();
    void handlePan(PanGestureRecognizer& pan);
    double frontOffset(FrontViewPosition p) const;

    std::shared_ptr<ViewController> rear_;
    std::shared_ptr<ViewController> front_;
    std::shared_ptr<ViewController> right_;
    FrontViewPosition position_ = FrontViewPosition::Left;
    double rightRevealWidth_ = 260;
    double rightOverdraw_ = 60;
    double rearRevealWidth_ = 260;
    bool bounceBack_ = true;
    bool stableDrag_ = false;
    double toggleDuration_ = 0.3;
    double panStartX_ = 0;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<TapGestureRecognizer> tap_;
    std::weak_ptr<RevealViewControllerDelegate> delegate_;
    std::vector<FrontViewPosition> history_;
};

} // namespace platform
