#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/AttributedString.h"
#include "Platform/Core/Geometry.h"
#include "Platform/UI/Image.h"

namespace platform {

class View;
class ViewController;
class Window;

struct Font {
    std::string name = "System";
    double size = 17;
    bool operator==(const Font&) const = default;
    static Font systemFont(double size) { return Font{"System", size}; }
    static Font boldSystemFont(double size) { return Font{"System-Bold", size}; }
    static Font named(std::string name, double size) { return Font{std::move(name), size}; }
};

enum class TextAlignment { Left, Center, Right, Justified, Natural };
enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right };

// Springs and struts.
namespace Autoresizing {
inline constexpr unsigned None = 0;
inline constexpr unsigned FlexibleLeftMargin = 1 << 0;
inline constexpr unsigned FlexibleWidth = 1 << 1;
inline constexpr unsigned FlexibleRightMargin = 1 << 2;
inline constexpr unsigned FlexibleTopMargin = 1 << 3;
inline constexpr unsigned FlexibleHeight = 1 << 4;
inline constexpr unsigned FlexibleBottomMargin = 1 << 5;
} // namespace Autoresizing

// ---------------------------------------------------------------------------
// Gesture recognizers. A person's touch is simulated with the simulate* hooks;
// the recognizer fires only when its view would receive the touch.

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized };

class GestureRecognizer;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    explicit GestureRecognizer(Action action = {}) { if (action) actions_.push_back(std::move(action)); }
    virtual ~GestureRecognizer() = default;

    void addAction(Action action) { actions_.push_back(std::move(action)); }
    void removeAllActions() { actions_.clear(); }
    std::shared_ptr<View> view() const { return view_.lock(); }
    GestureState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool v) { cancelsTouchesInView_ = v; }
    Point locationInView() const { return location_; }

protected:
    friend class View;
    // Whether a touch now would reach this recognizer.
    bool canFire();
    void fire(GestureState state);
    std::weak_ptr<View> view_;
    Point location_;

private:
    std::vector<Action> actions_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    GestureState state_ = GestureState::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int n) { taps_ = n; }
    // A person taps the view; false when the tap did not reach the recognizer.
    bool simulateTap(Point location = {});

private:
    int taps_ = 1;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    Point translation() const { return translation_; }
    void setTranslation(Point p) { translation_ = p; }
    Point velocity() const { return velocity_; }
    // A person drags by the given translation: Began, Changed (per step), Ended.
    bool simulatePan(const std::vector<Point>& steps, Point endVelocity = {});
    bool simulatePan(Point translation, Point endVelocity = {}) { return simulatePan(std::vector<Point>{translation}, endVelocity); }

private:
    Point translation_;
    Point velocity_;
};

// ---------------------------------------------------------------------------

// One animation block, applied at once; kept so tests can read the duration.
struct AnimationRecord {
    double duration = 0;
    double delay = 0;
};

class View : public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry.
    Rect frame() const { return frame_; }
    virtual void setFrame(Rect frame);
    Rect bounds() const { return {boundsOrigin_.x, boundsOrigin_.y, frame_.width, frame_.height}; }
    void setBounds(Rect b);
    Point center() const { return {frame_.x + frame_.width / 2, frame_.y + frame_.height / 2}; }
    void setCenter(Point c);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool v) { autoresizesSubviews_ = v; }

    // Hierarchy. The superview owns its subviews.
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    bool isDescendantOf(const View& other) const;
    std::shared_ptr<View> viewWithTag(long tag);
    // The window at the top of the chain, if the view is in one.
    std::shared_ptr<Window> window() const;
    // The screen whose root view this is (weak back reference).
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }

    // Look.
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> c) { backgroundColor_ = c; }
    double alpha() const { return alpha_; }
    void setAlpha(double a) { alpha_ = a; }
    bool isHidden() const { return hidden_; }
    // Neither hidden nor too faint to see (nor to touch).
    bool isShown() const { return !hidden_ && alpha_ >= 0.01; }
    void setHidden(bool h) { hidden_ = h; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool o) { opaque_ = o; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool c) { clipsToBounds_ = c; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) { cornerRadius_ = r; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w) { borderWidth_ = w; }
    std::optional<Color> borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<Color> c) { borderColor_ = c; }
    // The layer's shadow: kept and reported, not drawn.
    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(Color c) { shadowColor_ = c; }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s) { shadowOffset_ = s; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double r) { shadowRadius_ = r; }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double o) { shadowOpacity_ = o; }
    // A rotation transform in radians (positive turns clockwise on screen); kept and reported.
    double rotation() const { return rotation_; }
    void setRotation(double radians) { rotation_ = radians; }
    std::optional<Color> tintColor() const;
    void setTintColor(std::optional<Color> c) { tintColor_ = c; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode m) { contentMode_ = m; }
    long tag() const { return tag_; }
    void setTag(long t) { tag_ = t; }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string l) { accessibilityLabel_ = std::move(l); }

    // Touches.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool e) { userInteractionEnabled_ = e; }
    // Whether a touch would reach this view: it and every ancestor are
    // interactive, shown and not transparent.
    bool receivesTouches() const;

    // Gestures.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }

    // Layout.
    void setNeedsLayout() { needsLayout_ = true; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const { return frame_.size(); }
    void sizeToFit();
    void setNeedsDisplay() { ++displayCount_; }
    int displayRequests() const { return displayCount_; }

    // Animations run at once; the completion follows after the duration on
    // the main loop's clock.
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool)> completion = {}, double delay = 0);
    static const std::vector<AnimationRecord>& recordedAnimations();
    static void clearRecordedAnimations();

    // The class name shown in the screen dump.
    virtual std::string className() const;

    // Views alive in the process, so a test can bound what a screen holds.
    static long liveCount();

protected:
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    void resizeSubviews(Size oldSize);

private:
    friend class ViewController;
    void notifyMovedToWindow();
    void detachFromSuperview();
    // The view being edited was taken out of its window, where nothing can
    // type into it: its editing ends.
    virtual void leftWindowWhileEditing();
    static void endEditingIfWindowLeft(View* responder, const std::shared_ptr<Window>& window);

    Rect frame_;
    Point boundsOrigin_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<ViewController> viewController_;
    std::optional<Color> backgroundColor_;
    std::optional<Color> tintColor_;
    std::optional<Color> borderColor_;
    Color shadowColor_ = Color::black();
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    double shadowOpacity_ = 0;
    double rotation_ = 0;
    double alpha_ = 1;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    bool hidden_ = false;
    bool opaque_ = true;
    bool clipsToBounds_ = false;
    bool userInteractionEnabled_ = true;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = true;
    unsigned autoresizingMask_ = Autoresizing::None;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    long tag_ = 0;
    int displayCount_ = 0;
    std::string accessibilityLabel_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
};

// ---------------------------------------------------------------------------

class ScrollView;
class RefreshControl;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidZoom(ScrollView&) {}
};

class ScrollView : public View {
public:
    using View::View;
    // A change of the content or of the bounds that leaves the offset past
    // the end brings it back to the new end, so what is left stays in sight.
    void setFrame(Rect frame) override;
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin(); }
    void setContentOffset(Point p, bool animated = false);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets i) { contentInset_ = i; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e) { scrollEnabled_ = e; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool e) { pagingEnabled_ = e; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool s) { showsVertical_ = s; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool s) { showsHorizontal_ = s; }
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double z, bool animated = false);
    double minimumZoomScale() const { return minZoom_; }
    void setMinimumZoomScale(double z) { minZoom_ = z; }
    double maximumZoomScale() const { return maxZoom_; }
    void setMaximumZoomScale(double z) { maxZoom_ = z; }
    void setScrollViewDelegate(std::weak_ptr<ScrollViewDelegate> d) { scrollDelegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> scrollViewDelegate() const { return scrollDelegate_.lock(); }

    // Pull to refresh: the control is laid into the scroll view.
    std::shared_ptr<RefreshControl> refreshControl() const { return refreshControl_; }
    void setRefreshControl(std::shared_ptr<RefreshControl> control);

    // A person drags the content to the offset (then lifts the finger).
    void simulateScroll(Point offset);
    // A finger is moving the content: the offset changes of a drag, not of
    // code or of a change of size.
    bool isDragging() const { return dragging_; }

protected:
    virtual void didScroll();

private:
    friend bool simulatePageSwipe(ScrollView& scrollView, int direction);
    // The offset moved by a finger on the content: a drag while it moves.
    void dragTo(Point offset);
    void keepWithinContent();

    Size contentSize_;
    EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool pagingEnabled_ = false;
    bool dragging_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    double zoomScale_ = 1, minZoom_ = 1, maxZoom_ = 1;
    std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
    std::shared_ptr<RefreshControl> refreshControl_;
};

// ---------------------------------------------------------------------------

class Label : public View {
public:
    using View::View;
    const std::string& text() const { return text_; }
    void setText(std::string t) {
        text_ = std::move(t);
        attributedText_.reset();
    }
    // Runs with their own attributes; the plain text follows them.
    const std::optional<AttributedString>& attributedText() const { return attributedText_; }
    void setAttributedText(std::optional<AttributedString> a) {
        text_ = a ? a->string() : std::string();
        attributedText_ = std::move(a);
    }
    Font font() const { return font_; }
    void setFont(Font f) { font_ = std::move(f); }
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n) { lines_ = n; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; }
    std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> c) { highlightedTextColor_ = c; }
    bool adjustsFontSizeToFitWidth() const { return adjustsFont_; }
    void setAdjustsFontSizeToFitWidth(bool a) { adjustsFont_ = a; }
    // An estimate: half the font size per character, one line per font size.
    Size sizeThatFits(Size size) const override;

private:
    std::string text_;
    Font font_;
    std::optional<AttributedString> attributedText_;
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Natural;
    int lines_ = 1;
    bool highlighted_ = false;
    bool adjustsFont_ = false;
    std::optional<Color> highlightedTextColor_;
};

enum class ControlEvent { TouchDown, TouchUpInside, ValueChanged, EditingDidBegin, EditingChanged, EditingDidEnd, EditingDidEndOnExit };
enum class ControlState { Normal, Highlighted, Disabled, Selected };

class Control : public View {
public:
    using View::View;
    using Action = std::function<void(Control&)>;
    // Returns a token for removeAction.
    int addAction(ControlEvent event, Action action);
    void removeAction(int token);
    void removeAllActions() { actions_.clear(); }
    std::size_t actionCount(ControlEvent event) const;
    void sendActions(ControlEvent event);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isSelected() const { return selected_; }
    void setSelected(bool s) { selected_ = s; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; }

private:
    struct Entry {
        int token;
        ControlEvent event;
        std::shared_ptr<Action> action;
    };
    std::vector<Entry> actions_;
    int nextToken_ = 1;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

class Button : public Control {
public:
    enum class Type { Custom, System, DetailDisclosure, InfoLight, ContactAdd };
    explicit Button(Type type = Type::Custom, Rect frame = {}) : Control(frame), type_(type) {}
    Type buttonType() const { return type_; }

    void setTitle(std::string title, ControlState state = ControlState::Normal) { titles_[state] = std::move(title); }
    // The title for the state, falling back to the normal title.
    std::string title(ControlState state = ControlState::Normal) const;
    std::string currentTitle() const;
    void setTitleColor(Color c, ControlState state = ControlState::Normal) { titleColors_[state] = c; }
    std::optional<Color> titleColor(ControlState state = ControlState::Normal) const;
    void setImage(std::shared_ptr<Image> image, ControlState state = ControlState::Normal) { images_[state] = std::move(image); }
    std::shared_ptr<Image> image(ControlState state = ControlState::Normal) const;
    void setBackgroundImage(std::shared_ptr<Image> image, ControlState state = ControlState::Normal) { backgrounds_[state] = std::move(image); }
    std::shared_ptr<Image> backgroundImage(ControlState state = ControlState::Normal) const;
    // Image name recorded for images that the bundle may not ship.
    const std::string& imageName() const { return imageName_; }
    void setImageName(std::string name);
    Font titleFont() const { return font_; }
    void setTitleFont(Font f) { font_ = std::move(f); }
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets i) { contentInsets_ = i; }

    // A person taps the button: TouchDown then TouchUpInside, when enabled and
    // reachable. Returns whether the tap was delivered.
    bool simulateTap();

private:
    Type type_;
    std::map<ControlState, std::string> titles_;
    std::map<ControlState, Color> titleColors_;
    std::map<ControlState, std::shared_ptr<Image>> images_;
    std::map<ControlState, std::shared_ptr<Image>> backgrounds_;
    std::string imageName_;
    Font font_ = Font::systemFont(15);
    EdgeInsets contentInsets_;
};

// A row of segments with at most one selected; a person's tap on a segment
// selects it and sends ValueChanged.
class SegmentedControl : public Control {
public:
    static constexpr long kNoSegment = -1;
    explicit SegmentedControl(std::vector<std::string> titles = {}, Rect frame = {})
        : Control(frame), titles_(std::move(titles)) {}
    long numberOfSegments() const { return static_cast<long>(titles_.size()); }
    std::string titleForSegment(long index) const;
    void setTitleForSegment(std::string title, long index);
    void insertSegment(std::string title, long index);
    void removeAllSegments();
    long selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(long index);
    bool simulateTapOnSegment(long index);

private:
    std::vector<std::string> titles_;
    long selected_ = kNoSegment;
};

// Pull to refresh. A person's pull begins refreshing and sends ValueChanged;
// the screen ends it once its new content is in.
class RefreshControl : public Control {
public:
    using Control::Control;
    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing() { refreshing_ = true; }
    void endRefreshing() { refreshing_ = false; }
    // False when it is already refreshing or cannot be reached.
    bool simulatePull();

private:
    bool refreshing_ = false;
};

class ImageView : public View {
public:
    explicit ImageView(Rect frame = {}) : View(frame) { setUserInteractionEnabled(false); }
    explicit ImageView(std::shared_ptr<Image> image);
    std::shared_ptr<Image> image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    std::shared_ptr<Image> highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<Image> image) { highlightedImage_ = std::move(image); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; }
    Size sizeThatFits(Size) const override { return image_ ? image_->size() : Size{}; }

private:
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> highlightedImage_;
    bool highlighted_ = false;
};

enum class KeyboardType { Default, EmailAddress, NumberPad, URL, PhonePad, DecimalPad, WebSearch };
enum class ReturnKeyType { Default, Go, Next, Done, Search, Send, Join };

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // Range in bytes of the current text; the replacement typed or pasted.
    virtual bool shouldChangeCharacters(TextField&, std::size_t location, std::size_t length,
                                        const std::string& replacement) { return true; }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

// The one first responder of the process (the field or view being edited).
// The keyboard is up while there is one: its coming and going is posted on
// the default center as the two notifications below (none when the focus
// moves straight from one field to another).
class Responder {
public:
    static View* current();
    static void set(View* v);
    // Forgets the first responder without a notification (tests, teardown).
    static void reset();
    static bool isKeyboardVisible() { return current() != nullptr; }
};

inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";

class TextField : public Control {
public:
    using Control::Control;
    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool s) { secure_ = s; }
    KeyboardType keyboardType() const { return keyboard_; }
    void setKeyboardType(KeyboardType k) { keyboard_ = k; }
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setReturnKeyType(ReturnKeyType r) { returnKey_ = r; }
    Font font() const { return font_; }
    void setFont(Font f) { font_ = std::move(f); }
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    bool autocorrection() const { return autocorrection_; }
    void setAutocorrection(bool a) { autocorrection_ = a; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<View> leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> v) { leftView_ = std::move(v); }
    std::shared_ptr<View> rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<View> v) { rightView_ = std::move(v); }

    bool isFirstResponder() const { return Responder::current() == this; }
    bool becomeFirstResponder();
    bool resignFirstResponder();

    // A person taps into the field, types text at the end (asking the
    // delegate per keystroke), or presses the return key.
    bool simulateBeginEditing();
    void simulateTyping(const std::string& typed);
    void simulateDeleteBackward();
    void simulateReturn();
    ~TextField() override;

private:
    // Taken out of its window: the editing ends without asking the delegate
    // (it still hears the end).
    void leftWindowWhileEditing() override { endEditing(); }
    void endEditing();

    std::string text_;
    std::string placeholder_;
    bool secure_ = false;
    bool autocorrection_ = true;
    KeyboardType keyboard_ = KeyboardType::Default;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    Font font_;
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Natural;
    std::weak_ptr<TextFieldDelegate> delegate_;
    std::shared_ptr<View> leftView_;
    std::shared_ptr<View> rightView_;
};

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual void textViewDidChange(TextView&) {}
    virtual void textViewDidEndEditing(TextView&) {}
};

class TextView : public ScrollView {
public:
    using ScrollView::ScrollView;
    ~TextView() override;
    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    Font font() const { return font_; }
    void setFont(Font f) { font_ = std::move(f); }
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; }
    bool isEditable() const { return editable_; }
    void setEditable(bool e) { editable_ = e; }
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool s) { selectable_ = s; }
    void setDelegate(std::weak_ptr<TextViewDelegate> d) { delegate_ = std::move(d); }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return Responder::current() == this; }
    void simulateTyping(const std::string& typed);

private:
    void leftWindowWhileEditing() override { resignFirstResponder(); }
    std::string text_;
    Font font_;
    Color textColor_ = Color::black();
    bool editable_ = true;
    bool selectable_ = true;
    std::weak_ptr<TextViewDelegate> delegate_;
};

class ActivityIndicatorView : public View {
public:
    enum class Style { WhiteLarge, White, Gray };
    explicit ActivityIndicatorView(Style style = Style::White, Rect frame = {}) : View(frame), style_(style) {}
    Style style() const { return style_; }
    void setStyle(Style s) { style_ = s; }
    std::optional<Color> color() const { return color_; }
    void setColor(std::optional<Color> c) { color_ = c; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h) { hidesWhenStopped_ = h; }

private:
    Style style_;
    std::optional<Color> color_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

class Switch : public Control {
public:
    using Control::Control;
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false) { on_ = on; }
    std::optional<Color> onTintColor() const { return onTint_; }
    void setOnTintColor(std::optional<Color> c) { onTint_ = c; }
    // A person flips the switch: the value changes and ValueChanged is sent.
    bool simulateToggle();

private:
    bool on_ = false;
    std::optional<Color> onTint_;
};

} // namespace platform
