#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ViewController.h"

namespace platform {

// A view shown over the key window on a mask, with a show and a dismiss
// animation; it may dismiss itself after a duration on the main loop's clock.
class Popup : public std::enable_shared_from_this<Popup> {
public:
    enum class ShowType { None, FadeIn, GrowIn, ShrinkIn, SlideInFromTop, SlideInFromBottom, SlideInFromLeft, SlideInFromRight,
                          BounceIn, BounceInFromTop, BounceInFromBottom, BounceInFromLeft, BounceInFromRight };
    enum class DismissType { None, FadeOut, GrowOut, ShrinkOut, SlideOutToTop, SlideOutToBottom, SlideOutToLeft,
                             SlideOutToRight, BounceOut, BounceOutToTop, BounceOutToBottom, BounceOutToLeft, BounceOutToRight };
    enum class MaskType { None, Clear, Dimmed };
    enum class Layout { Center, Top, Bottom, Left, Right };

    static std::shared_ptr<Popup> make(std::shared_ptr<View> contentView, ShowType show = ShowType::BounceInFromBottom,
                                       DismissType dismiss = DismissType::BounceOutToTop, MaskType mask = MaskType::Dimmed,
                                       bool dismissOnBackgroundTouch = true, bool dismissOnContentTouch = false);

    void show(Layout layout = Layout::Center);
    // Shows, then dismisses itself after the duration (0: stays).
    void showWithDuration(double seconds, Layout layout = Layout::Center);
    void dismiss(bool animated);
    static void dismissAllPopups();
    static std::vector<std::shared_ptr<Popup>> visiblePopups();

    bool isShowing() const { return showing_; }
    std::shared_ptr<View> contentView() const { return content_; }
    ShowType showType() const { return showType_; }
    DismissType dismissType() const { return dismissType_; }
    MaskType maskType() const { return maskType_; }
    Layout layout() const { return layout_; }
    double duration() const { return duration_; }
    bool dismissOnBackgroundTouch() const { return onBackground_; }
    bool dismissOnContentTouch() const { return onContent_; }

    std::function<void()> didFinishShowingCompletion;
    std::function<void()> willStartDismissingCompletion;
    std::function<void()> didFinishDismissingCompletion;

    // Test face: a person touches the dimmed background or the content.
    // Returns whether the touch dismissed the popup.
    bool simulateBackgroundTouch();
    bool simulateContentTouch();

    // Hides every popup without callbacks (a fresh process).
    static void resetAll();

private:
    std::shared_ptr<View> content_;
    std::shared_ptr<View> container_;
    ShowType showType_ = ShowType::BounceInFromBottom;
    DismissType dismissType_ = DismissType::BounceOutToTop;
    MaskType maskType_ = MaskType::Dimmed;
    Layout layout_ = Layout::Center;
    bool onBackground_ = true;
    bool onContent_ = false;
    bool showing_ = false;
    double duration_ = 0;
    Cancelable autoDismiss_;
};

// The one progress spinner of the app, shown over the key window (or a view).
class ProgressSpinner {
public:
    enum class Style { Light, Dark, Custom };
    enum class MaskType { None, Clear, Black, Gradient, Custom };
    enum class AnimationType { Flat, Native };

    static void show(const std::string& status = "");
    static void showInView(const std::shared_ptr<View>& view, const std::string& status = "");
    static void dismiss();
    static bool isVisible();
    static std::string status();

    static void setDefaultStyle(Style s);
    static void setDefaultMaskType(MaskType m);
    static void setDefaultAnimationType(AnimationType a);
    static void setBackgroundColor(std::optional<Color> c);
    static Style defaultStyle();
    static AnimationType defaultAnimationType();
    static std::optional<Color> backgroundColor();

    // Test face.
    static int showCount();
    static int dismissCount();
    static void reset();
};

class PopoverController;

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
    virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

// A screen shown in a bubble pointing at a place on screen.
class PopoverController : public std::enable_shared_from_this<PopoverController> {
public:
    explicit PopoverController(std::shared_ptr<ViewController> content) : content_(std::move(content)) {}

    std::shared_ptr<ViewController> contentViewController() const { return content_; }
    void setContentViewController(std::shared_ptr<ViewController> vc, bool animated = false);
    Size popoverContentSize() const { return size_; }
    void setPopoverContentSize(Size s, bool animated = false) { size_ = s; }
    void setDelegate(std::weak_ptr<PopoverControllerDelegate> d) { delegate_ = std::move(d); }

    void presentFromRect(Rect rect, const std::shared_ptr<View>& inView, unsigned arrowDirections, bool animated);
    void presentFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, unsigned arrowDirections, bool animated);
    // Dismissal from code: the delegate is not told.
    void dismiss(bool animated);
    bool isPopoverVisible() const { return visible_; }
    Rect sourceRect() const { return sourceRect_; }
    std::shared_ptr<BarButtonItem> sourceBarButtonItem() const { return sourceItem_.lock(); }

    // Test face: a person taps outside the bubble.
    bool simulateTapOutside();

    static std::vector<std::shared_ptr<PopoverController>> visiblePopovers();
    static void resetAll();

private:
    void present(bool animated);
    std::shared_ptr<ViewController> content_;
    Size size_{320, 480};
    std::weak_ptr<PopoverControllerDelegate> delegate_;
    bool visible_ = false;
    Rect sourceRect_;
    std::weak_ptr<View> sourceView_;
    std::weak_ptr<BarButtonItem> sourceItem_;
};

} // namespace platform
