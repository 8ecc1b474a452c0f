/*
 * Shows a web page in a rounded box over a dimmed background, and gives child screens a width
 * class that follows their container's shape. loadView picks the root size from the orientation,
 * viewDidLoad builds the layers on it, and the orientation notification reframes them later. A tap
 * on the background, the close button and the page's close command all end in closeButtonPressed,
 * which only asks the delegate to dismiss the popup.
 */
#include "Shell/PopoverViewController.h"

#include "Shell/PushController.h"

#include "Foundation/SmallViews.h"
#include "Foundation/UIDevice+Info.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Shell/WebViewController.h"

std::shared_ptr<PopoverViewController> PopoverViewController::initWithUrl(const std::string& url) {
    return std::make_shared<PopoverViewController>(url);
}

PopoverViewController::PopoverViewController(std::string url) : mUrl_(std::move(url)) {
    // The handler captures a bare this, so the destructor has to remove the observer. Since it is
    // registered at construction, a notification can arrive before the view exists.
    platform::NotificationCenter::defaultCenter().addObserver(
        observerToken(), platform::kOrientationDidChangeNotification,
        [this](const platform::Notification&) { respondToDeviceOrientationDidChangeNotification(); });
}

PopoverViewController::~PopoverViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(observerToken());
}

platform::Size PopoverViewController::viewSize(bool portrait) {
    return portrait ? platform::Size{768, 904} : platform::Size{1024, 648};
}

void PopoverViewController::loadView() {
    // Remembered so that the notification handler can tell a real change of orientation from a
    // repeat.
    mIsPortrait_ = UIDevice::isPortrait();
    platform::Size size = viewSize(mIsPortrait_);
    setView(std::make_shared<platform::View>(platform::Rect{0, 0, size.width, size.height}));
}

void PopoverViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(platform::Color::clear());

    mBackgroundView_ = std::make_shared<platform::View>(root->bounds());
    mBackgroundView_->setBackgroundColor(platform::Color::black());
    mBackgroundView_->setAlpha(0.6);
    // This object owns both recognizers, so their closures hold it weakly to avoid a cycle.
    std::weak_ptr<PopoverViewController> weak = self<PopoverViewController>();
    backgroundTap_ = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock()) self->closeButtonPressed();
    });
    backgroundTap_->setDelegate(weakSelf<platform::GestureRecognizerDelegate>());
    mBackgroundView_->addGestureRecognizer(backgroundTap_);
    root->addSubview(mBackgroundView_);

    double boxHeight = UIDevice::iOSVersion() >= 9.0 ? 635 : 628;
    // 374 is half of kBoxWidth, which centres the box: 768 / 2 - 374 leaves 10 points at each side
    // in portrait, 1024 / 2 - 374 leaves 138 in landscape.
    mRootView_ = std::make_shared<platform::View>(
        platform::Rect{root->bounds().width / 2 - 374, mIsPortrait_ ? 140.0 : 10.0, kBoxWidth, boxHeight});
    mRootView_->setBackgroundColor(platform::Color::white());
    mRootView_->setCornerRadius(9);
    mRootView_->setClipsToBounds(true);
    mRootView_->setBorderColor(platform::Color::black());
    mRootView_->setBorderWidth(1);
    // The box is a sibling of the dimmed view, not its child; otherwise it would take on the 0.6
    // alpha, and taps inside it would also reach the closing recognizer.
    root->addSubview(mRootView_);

    mWebViewController_ = WebViewController::initWithFrame({0, 44, kBoxWidth, boxHeight}, mUrl_);
    mWebViewController_->setMShouldShowRightBarButton(false);
    mWebViewController_->setDelegate(weakSelf<WebViewControllerDelegate>());
    mNavigationController_ = platform::NavigationController::withRoot(mWebViewController_);
    mNavigationController_->navigationBar()->setBarTintColor(platform::Color::black());
    addChildViewController(mNavigationController_);
    auto navView = mNavigationController_->view();
    navView->setFrame(mRootView_->bounds());
    mRootView_->addSubview(navView);

    // The left edge is 748 - 45 = 703, so the 30-point button ends 15 points short of the box's
    // right edge.
    auto close = std::make_shared<CloseButtonView>(platform::Rect{mRootView_->bounds().width - 45, 7, 30, 30});
    closeTap_ = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock()) self->closeButtonPressed();
    });
    close->addGestureRecognizer(closeTap_);
    // Placed on the navigation controller's view after the page is set up, so it lies above the
    // bar and does not belong to the page.
    navView->addSubview(close);
}

void PopoverViewController::closeButtonPressed() {
    // The delegate is held weakly; when none is set, or it has gone, the request is dropped.
    if (auto d = delegate()) d->shouldDismissPopoverViewController();
}

bool PopoverViewController::closeWebView() {
    closeButtonPressed();
    return true;
}

bool PopoverViewController::loadProductForNav(const std::string&, const std::string& term, const std::string&) {
    // Only the term is taken from the page's command; the slug is a fixed placeholder word.
    PushController::productDetail("Simple", term, "slug");
    return true;
}

void PopoverViewController::respondToDeviceOrientationDidChangeNotification() {
    // Before loading there are no subviews to reframe, and loadView will read the current
    // orientation itself.
    if (!isViewLoaded()) return;
    bool portrait = UIDevice::isPortrait();
    if (portrait == mIsPortrait_) return;
    mIsPortrait_ = portrait;
    platform::Size size = viewSize(portrait);
    // The root is resized first because the background copies its bounds on the next line.
    view()->setFrame({0, 0, size.width, size.height});
    mBackgroundView_->setFrame(view()->bounds());
    mRootView_->setFrame({size.width / 2 - 374, size.height / 2 - 320, kBoxWidth, 684});
}

std::optional<platform::TraitCollection> iPadOrientationContainerViewController::overrideTraitCollectionForChild(
    const platform::ViewController&) const {
    // Without a loaded view there are no bounds to judge by, so the child keeps its inherited
    // traits.
    if (!isViewLoaded()) return std::nullopt;
    auto self = std::const_pointer_cast<platform::ViewController>(shared_from_this());
    platform::Rect bounds = self->view()->bounds();
    // Bounds of 768 x 1024 give Compact and 1024 x 768 give Regular; a square counts as Regular.
    return platform::TraitCollection::horizontal(bounds.width < bounds.height ? platform::SizeClass::Compact
                                                                              : platform::SizeClass::Regular);
}
