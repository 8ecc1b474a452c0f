#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/View.h"

namespace platform {

class NavigationController;
class TabBarController;
class RevealViewController;
class PopoverPresentation;

enum class SizeClass { Unspecified, Compact, Regular };

struct TraitCollection {
    SizeClass horizontalSizeClass = SizeClass::Unspecified;
    SizeClass verticalSizeClass = SizeClass::Unspecified;
    bool operator==(const TraitCollection&) const = default;
    static TraitCollection horizontal(SizeClass s) { return {s, SizeClass::Unspecified}; }
};

// ---------------------------------------------------------------------------
// Bar items

class BarButtonItem {
public:
    enum class SystemItem { None, Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Search, Refresh, Action, Trash, Play, Pause };
    enum class Style { Plain, Bordered, Done };
    using Action = std::function<void()>;

    BarButtonItem() = default;
    BarButtonItem(std::string title, Style style, Action action = {})
        : title_(std::move(title)), style_(style), action_(std::move(action)) {}
    BarButtonItem(std::shared_ptr<Image> image, Style style, Action action = {})
        : image_(std::move(image)), style_(style), action_(std::move(action)) {}
    BarButtonItem(SystemItem item, Action action = {}) : systemItem_(item), action_(std::move(action)) {}
    explicit BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}
    virtual ~BarButtonItem() = default;

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    std::shared_ptr<Image> image() const { return image_; }
    void setImage(std::shared_ptr<Image> i) { image_ = std::move(i); }
    // The bundle name of the image (kept even when the bundle ships no artwork).
    const std::string& imageName() const { return imageName_; }
    void setImageName(std::string n) { imageName_ = std::move(n); if (!image_) image_ = Image::named(imageName_); }
    Style style() const { return style_; }
    void setStyle(Style s) { style_ = s; }
    SystemItem systemItem() const { return systemItem_; }
    std::shared_ptr<View> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> v) { customView_ = std::move(v); }
    double width() const { return width_; }
    void setWidth(double w) { width_ = w; }
    std::optional<Color> tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> c) { tint_ = c; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    long tag() const { return tag_; }
    void setTag(long t) { tag_ = t; }
    void setAction(Action a) { action_ = std::move(a); }
    bool hasAction() const { return static_cast<bool>(action_); }
    // What a person calls an image-only item ("menu", "search").
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string l) { accessibilityLabel_ = std::move(l); }

    // A person taps the item: its action runs when it is enabled.
    virtual bool simulateTap();
    // A short text for the screen dump.
    virtual std::string describe() const;

private:
    std::string title_;
    std::shared_ptr<Image> image_;
    std::string imageName_;
    Style style_ = Style::Plain;
    SystemItem systemItem_ = SystemItem::None;
    std::shared_ptr<View> customView_;
    double width_ = 0;
    std::optional<Color> tint_;
    bool enabled_ = true;
    long tag_ = 0;
    Action action_;
    std::string accessibilityLabel_;
};

class NavigationItem {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    std::shared_ptr<View> titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> v) { titleView_ = std::move(v); }
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right_; }
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false) { left_ = std::move(items); }
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false) { right_ = std::move(items); }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    std::shared_ptr<BarButtonItem> backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { back_ = std::move(item); }
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool h, bool animated = false) { hidesBack_ = h; }

private:
    std::string title_;
    std::shared_ptr<View> titleView_;
    std::vector<std::shared_ptr<BarButtonItem>> left_;
    std::vector<std::shared_ptr<BarButtonItem>> right_;
    std::shared_ptr<BarButtonItem> back_;
    bool hidesBack_ = false;
};

class TabBarItem {
public:
    TabBarItem() = default;
    TabBarItem(std::string title, std::shared_ptr<Image> image, std::shared_ptr<Image> selectedImage = nullptr, long tag = 0)
        : title_(std::move(title)), image_(std::move(image)), selectedImage_(std::move(selectedImage)), tag_(tag) {}
    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    std::shared_ptr<Image> image() const { return image_; }
    void setImage(std::shared_ptr<Image> i) { image_ = std::move(i); }
    std::shared_ptr<Image> selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<Image> i) { selectedImage_ = std::move(i); }
    // Image names kept for artwork the bundle may not ship.
    std::string imageName, selectedImageName;
    const std::optional<std::string>& badgeValue() const { return badge_; }
    void setBadgeValue(std::optional<std::string> b) { badge_ = std::move(b); }
    long tag() const { return tag_; }
    void setTag(long t) { tag_ = t; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }

private:
    std::string title_;
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> selectedImage_;
    std::optional<std::string> badge_;
    long tag_ = 0;
    bool enabled_ = true;
};

// ---------------------------------------------------------------------------
// Screens

enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet, CurrentContext, OverFullScreen, OverCurrentContext, Popover };
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    // How the screen was made: plain init, or decoded from a storyboard or a
    // nib (set while Storyboard/Nib run the factory).
    enum class MadeBy { Code, Storyboard, Nib };

    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    MadeBy madeBy() const { return madeBy_; }
    const std::string& storyboardName() const { return storyboardName_; }
    const std::string& storyboardIdentifier() const { return storyboardIdentifier_; }
    const std::string& nibName() const { return nibName_; }

    // The view, loaded on first use (loadView, then viewDidLoad).
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { view(); }
    void setView(std::shared_ptr<View> view);

    // Hooks for subclasses.
    virtual void loadView();
    virtual void awakeFromNib() {}
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void willMoveToParentViewController(ViewController* parent) {}
    virtual void didMoveToParentViewController(ViewController* parent) {}
    virtual void traitCollectionDidChange(const TraitCollection& previous) {}
    virtual void didReceiveMemoryWarning() {}

    // Title and bar items.
    const std::string& title() const { return title_; }
    virtual void setTitle(std::string title);
    NavigationItem& navigationItem() { return navigationItem_; }
    const NavigationItem& navigationItem() const { return navigationItem_; }
    std::shared_ptr<TabBarItem> tabBarItem();
    void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool h) { hidesBottomBar_ = h; }
    Size preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(Size s) { preferredContentSize_ = s; }

    // Child containment: the parent owns its children; the back reference is weak.
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();

    // The nearest container of each kind above this screen.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;
    std::shared_ptr<RevealViewController> revealViewController() const;

    // Modal presentation. The presenter owns what it presents.
    void presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                               std::function<void()> completion = {});
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
    ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { modalStyle_ = s; }
    // Where a popover-style presentation points (made on first use).
    PopoverPresentation& popoverPresentationController();
    // Whether presenting this screen takes its presenter off screen, so that
    // closing it runs the presenter's appearance again. Full-screen and
    // current-context styles do; over-context styles, sheets and popovers
    // leave the presenter showing.
    virtual bool coversPresenter() const;

    // Appearance, in the platform's order: containers call these on their
    // children; each forwards to the children that appear with it.
    AppearanceState appearanceState() const { return appearance_; }
    bool isOnScreen() const { return appearance_ == AppearanceState::Appeared; }
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();

    // Traits: a tablet is regular both ways; a container may override a child's.
    TraitCollection traitCollection() const;
    virtual std::optional<TraitCollection> overrideTraitCollectionForChild(const ViewController& child) const;
    void setOverrideTraitCollection(std::optional<TraitCollection> traits, const ViewController* child);
    // Compares each screen's traits with the last ones it was told of and
    // calls traitCollectionDidChange where they moved (after a rotation).
    void propagateTraitChanges();

    // The name shown in the screen dump (the dynamic type by default) and an
    // extra text for it, such as the screen's analytics name.
    virtual std::string className() const;
    virtual std::string screenNameForDump() const { return {}; }
    // What a person gathers from the screen beyond its views (a page that
    // could not load shows nothing), said in their words; printed first.
    virtual std::string noteForDump() const { return {}; }

    // The screen as a given interface (delegates are held weakly, so they
    // must be made from the owning shared pointer).
    template <typename T>
    std::shared_ptr<T> self() { return std::dynamic_pointer_cast<T>(shared_from_this()); }
    template <typename T>
    std::weak_ptr<T> weakSelf() { return self<T>(); }

protected:
    // The children that appear and disappear with this screen.
    virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const { return children_; }
    // The root-most screen above this one (through parents).
    std::shared_ptr<ViewController> rootAncestor();
    // Told when this screen starts and stops being presented modally.
    virtual void presentationDidBegin() {}
    virtual void presentationDidEnd() {}

private:
    friend class Storyboard;
    friend class Nib;
    void sendAppearance(bool appearing, bool animated);
    // The presented screen that appears and disappears with this one: the
    // one presented, or, when it does not cover this one but is covered by a
    // screen presented in turn, the screen on top of it.
    std::shared_ptr<ViewController> presentedOnTop() const;
    void dismissPresented(bool animated);

    MadeBy madeBy_ = MadeBy::Code;
    std::string storyboardName_, storyboardIdentifier_, nibName_;
    std::shared_ptr<View> view_;
    bool loadingView_ = false;
    std::string title_;
    NavigationItem navigationItem_;
    std::shared_ptr<TabBarItem> tabBarItem_;
    bool hidesBottomBar_ = false;
    Size preferredContentSize_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
    std::unique_ptr<PopoverPresentation> popoverPresentation_;
    AppearanceState appearance_ = AppearanceState::Disappeared;
    bool appearingAnimated_ = false;
    std::map<const ViewController*, TraitCollection> traitOverrides_;
    std::optional<TraitCollection> lastTraits_;
};

// Where a popover-style presentation points.
class PopoverPresentation {
public:
    std::weak_ptr<View> sourceView;
    Rect sourceRect;
    std::shared_ptr<BarButtonItem> barButtonItem;
    unsigned permittedArrowDirections = 0xF;
    std::optional<Color> backgroundColor;
};

// ---------------------------------------------------------------------------
// Storyboards and nibs: screens made by name. The app registers a factory per
// storyboard name and identifier (or per nib name); the factory runs with the
// screen marked as decoded, not made by plain init.

class Storyboard {
public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;
    static void registerViewController(const std::string& storyboard, const std::string& identifier, Factory factory);
    // The initial screen of a storyboard has the empty identifier.
    static void registerInitialViewController(const std::string& storyboard, Factory factory) {
        registerViewController(storyboard, "", std::move(factory));
    }
    static bool has(const std::string& storyboard, const std::string& identifier);
    // nullptr (and a console line) for an unknown name.
    static std::shared_ptr<ViewController> instantiate(const std::string& storyboard, const std::string& identifier);
    static std::shared_ptr<ViewController> instantiateInitial(const std::string& storyboard) { return instantiate(storyboard, ""); }
    template <typename T>
    static std::shared_ptr<T> instantiateAs(const std::string& storyboard, const std::string& identifier) {
        return std::dynamic_pointer_cast<T>(instantiate(storyboard, identifier));
    }
    static void clear();
};

class Nib {
public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;
    using ViewFactory = std::function<std::shared_ptr<View>()>;
    static void registerViewController(const std::string& nibName, Factory factory);
    static std::shared_ptr<ViewController> instantiate(const std::string& nibName);
    static bool has(const std::string& nibName);
    // Views kept in nibs of their own (headers, error screens).
    static void registerView(const std::string& nibName, ViewFactory factory);
    static std::shared_ptr<View> loadView(const std::string& nibName);
    static bool hasView(const std::string& nibName);
    static void clear();
};

// Marks screens built inside it as decoded (used by Storyboard and Nib).
class DecodingScope {
public:
    explicit DecodingScope(ViewController::MadeBy how);
    ~DecodingScope();
    DecodingScope(const DecodingScope&) = delete;
    DecodingScope& operator=(const DecodingScope&) = delete;

private:
    ViewController::MadeBy previous_;
};

std::string demangledClassName(const std::type_info& info);

} // namespace platform
