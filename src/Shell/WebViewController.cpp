#include "Shell/WebViewController.h"

#include <algorithm>
#include <cctype>

#include "Account/AccountStatus.h"
#include "Analytics/CoreMetrics.h"
#include "Foundation/Helpers.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/Application.h"
#include "Shell/AppDelegate.h"

std::shared_ptr<WebViewController> WebViewController::initWithFrameP(platform::Rect frameP, platform::Rect frameL,
                                                                     const OptString& url) {
    return std::make_shared<WebViewController>(frameP, frameL, url);
}

std::shared_ptr<WebViewController> WebViewController::initWithFrame(platform::Rect frame, const OptString& url) {
    return initWithFrameP(frame, frame, url);
}

std::shared_ptr<WebViewController> WebViewController::initWithFrameAndTitle(platform::Rect frame, const OptString& url,
                                                                            const std::string& title) {
    auto screen = initWithFrame(frame, url);
    screen->setTitle(title);
    return screen;
}

std::shared_ptr<WebViewController> WebViewController::initWithURL(const OptString& url) {
    platform::Rect bounds = platform::Device::current().screenBounds();
    return initWithFrameP({0, 0, bounds.width, bounds.height - 113}, bounds, url);
}

WebViewController::WebViewController(platform::Rect frameP, platform::Rect frameL, OptString url)
    : mFrameP_(frameP), mFrameL_(frameL), mURL_(std::move(url)) {}

WebViewController::~WebViewController() {
    if (timer_) timer_->invalidate();
    if (mWebView_) {
        mWebView_->stopLoading();
        mWebView_->setDelegate({});
    }
}

void WebViewController::loadView() {
    mIsPortrait_ = Helpers::isPortrait(platform::Application::shared().statusBarOrientation());
    mRemovedOverLay_ = false;
    setView(std::make_shared<platform::View>(mIsPortrait_ ? mFrameP_ : mFrameL_));
}

void WebViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    AccountStatus::details();
    if (auto app = AppDelegate::sharedInstance())
        if (auto tabs = app->mTabBarController(); tabs && !tabs->viewControllers().empty())
            mNavigationController_ = std::dynamic_pointer_cast<platform::NavigationController>(
                tabs->viewControllers()[AppDelegate::kShopTab]);
    mWebView_ = std::make_shared<platform::WebView>(view()->bounds());
    mWebView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    mWebView_->setDelegate(weakSelf<platform::WebViewDelegate>());
    mWebView_->setOpaque(false);
    view()->addSubview(mWebView_);
    if (mURL_) loadRequestForURL(*mURL_);
}

void WebViewController::viewWillDisappear(bool animated) {
    RootViewController::viewWillDisappear(animated);
    view()->setBackgroundColor(platform::Color::rgba(0.5, 0.5, 0.5));
}

void WebViewController::throwCoreMetrics(const std::string& url) {
    std::string upper = url;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    if (upper.find("/CHAT") != std::string::npos)
        CoreMetrics::throwPageViewTagForPageID("CHAT", "Account", "", "");
    else if (upper.find("/WHIRLO") != std::string::npos)
        CoreMetrics::throwPageViewTagForPageID("Whirlo Play", "Arcade", "", "");
    else if (upper.find("/REWARDS") != std::string::npos)
        CoreMetrics::throwPageViewTagForPageID("Rewards Store", "Arcade", "", "");
}

void WebViewController::loadRequestForURL(const std::string& url) {
    mURL_ = url;
    throwCoreMetrics(url);
    // Before the view has loaded, viewDidLoad loads the kept URL.
    if (mWebView_) mWebView_->loadRequest(URLConnection::getRequestForURL(url));
}

void WebViewController::loadURL(const std::string& url) {
    mURL_ = url;
    if (mWebView_) mWebView_->loadRequest(URLConnection::getRequestForURL(url));
}

void WebViewController::reload() {
    if (mWebView_) mWebView_->reload();
}

void WebViewController::stopLoading() {
    if (mWebView_) mWebView_->stopLoading();
}
