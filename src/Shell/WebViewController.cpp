/*
 * Runs a screen around one web view and filters each navigation that the page attempts. A URL is
 * kept in mURL_ and goes to the web view, which asks shouldStartLoadWithRequest before loading;
 * the answer is to run a command, to send the request again with extra headers, or to let it pass.
 * Commands go through performCommand to HandleGap or to the handlers below, which mostly push, pop
 * or reload screens. The overlay, its timer and mRemovedOverLay_ form one shared state, changed by
 * createOverlayView and removeOverlayView. The web view exists only after viewDidLoad, so earlier
 * load calls just store the URL.
 */
#include "Shell/WebViewController.h"

#include <algorithm>
#include <cctype>

#include "Account/AccountStatus.h"
#include "Analytics/CoreMetrics.h"
#include "Analytics/GoogleTagHelper.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/NSString+Helpers.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLEscaping.h"
#include "Model/KVTFetch.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/SystemServices.h"
#include "Product/FavoritesManager.h"
#include "Shell/AppCommand.h"
#include "Shell/AppDelegate.h"
#include "Shell/ConnectionAlert.h"
#include "Shell/HandleGap.h"
#include "Shell/PushController.h"

namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The image servers' host names, for the scale-to-fit test.
bool namesImageServer(const std::string& url) {
    platform::Value hosts = platform::Configuration::shared().value("imageServers");
    // A missing or differently typed setting means that no URL counts as an image server's.
    if (!hosts.isArray()) return false;
    for (std::size_t i = 0; i < hosts.count(); ++i) {
        std::string host = hosts.objectAtIndex(i).stringValue().value_or("");
        // A port is cut off, so "img.host:8080" is searched for as "img.host"; without a colon,
        // find gives npos and the whole text stays. The empty check below matters because an empty
        // text is found in every URL.
        host = host.substr(0, host.find(':'));
        if (!host.empty() && contains(url, host)) return true;
    }
    return false;
}

// The path parts of a URL text, percent-unescaped, without the query.
std::vector<std::string> pathComponents(const std::string& url) {
    std::vector<std::string> parts;
    std::size_t start = url.find("://");
    // A text without "://", or without a slash after the host, has no parts.
    if (start == std::string::npos) return parts;
    std::size_t path = url.find('/', start + 3);
    if (path == std::string::npos) return parts;
    std::size_t end = std::min(url.find_first_of("?#", path), url.size());
    std::string text = url.substr(path + 1, end - path - 1);
    // Each round takes the text up to the next slash or the end. Empty parts are dropped, so
    // "m//product/" gives "m" and "product". Unescaping comes after the split, so an escaped slash
    // stays inside its part; a part that can't be unescaped is kept as written.
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t slash = std::min(text.find('/', from), text.size());
        std::string part = text.substr(from, slash - from);
        if (!part.empty()) parts.push_back(urltext::percentUnescape(part).value_or(part));
        from = slash + 1;
    }
    return parts;
}

} // namespace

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

// Nothing is loaded or built here; loadView picks one of the two frames later. The screen hands
// out shared and weak pointers to itself, so it must be owned by a shared_ptr, as the factories
// above arrange.
WebViewController::WebViewController(platform::Rect frameP, platform::Rect frameL, OptString url)
    : mFrameP_(frameP), mFrameL_(frameL), mURL_(std::move(url)) {}

WebViewController::~WebViewController() {
    if (timer_) timer_->invalidate();
    if (mWebView_) {
        mWebView_->stopLoading();
        // The view hierarchy shares ownership of the web view, which may therefore outlive this
        // screen and must not call back into it.
        mWebView_->setDelegate({});
    }
}

void WebViewController::loadView() {
    mIsPortrait_ = Helpers::isPortrait(platform::Application::shared().statusBarOrientation());
    // Clearing the flag lets a newly loaded view show the overlay for its first page again.
    mRemovedOverLay_ = false;
    setView(std::make_shared<platform::View>(mIsPortrait_ ? mFrameP_ : mFrameL_));
}

void WebViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    AccountStatus::details();
    // The controller is held weakly and stays empty when there are no tabs or the shop tab holds
    // another kind of controller, so each user of mNavigationController() tests it first.
    if (auto app = AppDelegate::sharedInstance())
        if (auto tabs = app->mTabBarController(); tabs && !tabs->viewControllers().empty())
            mNavigationController_ = std::dynamic_pointer_cast<platform::NavigationController>(
                tabs->viewControllers()[AppDelegate::kShopTab]);
    mWebView_ = std::make_shared<platform::WebView>(view()->bounds());
    mWebView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    // The delegate is set before the first load below, so that load also passes through
    // shouldStartLoadWithRequest.
    mWebView_->setDelegate(weakSelf<platform::WebViewDelegate>());
    mWebView_->setOpaque(false);
    view()->addSubview(mWebView_);
    // The argument refers to mURL_ itself; the assignment in loadRequestForURL is then a
    // self-assignment, which leaves the string unchanged.
    if (mURL_) loadRequestForURL(*mURL_);
}

void WebViewController::viewWillDisappear(bool animated) {
    RootViewController::viewWillDisappear(animated);
    view()->setBackgroundColor(platform::Color::rgba(0.5, 0.5, 0.5));
}

void WebViewController::throwCoreMetrics(const std::string& url) {
    std::string upper = url;
    // Upper-casing a copy makes the tests below ignore case. The lambda takes unsigned char
    // because toupper is undefined for negative char values. The first match wins, and a URL with
    // none of the three texts sends no tag.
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

void WebViewController::respondToDeviceOrientationDidChangeNotification() {
    if (!isViewLoaded() || !platform::Device::current().isTablet()) return;
    const bool portrait = Helpers::isPortrait(platform::Application::shared().statusBarOrientation());
    // An unchanged orientation leaves the frame alone. Otherwise the size comes from the stored
    // frame for the new orientation, while the origin is fixed here.
    if (portrait == mIsPortrait_) return;
    mIsPortrait_ = portrait;
    const platform::Rect frame = portrait ? mFrameP_ : mFrameL_;
    view()->setFrame({0, 64, frame.width, frame.height});
}

// ---- The loading overlay -----------------------------------------------------------

void WebViewController::createOverlayView() {
    // A second call keeps the running overlay and its timer, so it doesn't extend the timeout.
    if (mOverlayView_) return;
    std::weak_ptr<WebViewController> weak = self<WebViewController>();
    // The timer takes the overlay away after 2.5 seconds even if the page is still loading. It
    // captures a weak pointer because this screen owns the timer, and a shared one would keep the
    // screen alive until it fired.
    timer_ = platform::RunLoop::main().scheduleTimer(kOverlayTimeout, false, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->removeOverlayView();
    });
    auto root = view();
    const platform::Rect bounds = root->bounds();
    mOverlayView_ = std::make_shared<platform::View>(bounds);
    // Touches pass through to the page while the overlay is up.
    mOverlayView_->setUserInteractionEnabled(false);
    // The dimming is a separate view because alpha also fades subviews; the white square is its
    // sibling and stays opaque.
    auto dim = std::make_shared<platform::View>(platform::Rect{0, 0, bounds.width, bounds.height});
    dim->setBackgroundColor(platform::Color::black());
    dim->setAlpha(0.5);
    mOverlayView_->addSubview(dim);
    // Half of 85 is 42.5, which centres the square: in bounds 320 wide it runs from 117.5 to
    // 202.5.
    auto square = std::make_shared<platform::View>(
        platform::Rect{bounds.width / 2 - 42.5, bounds.height / 2 - 42.5, 85, 85});
    square->setBackgroundColor(platform::Color::white());
    square->setCornerRadius(6);
    square->setClipsToBounds(true);
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorView::Style::Gray,
                                                                     platform::Rect{0, 0, 85, 85});
    spinner->startAnimating();
    square->addSubview(spinner);
    mOverlayView_->addSubview(square);
    root->addSubview(mOverlayView_);
}

void WebViewController::removeOverlayView() {
    // Without an overlay the flag stays unset, so a command that arrives before the first page
    // doesn't use up that page's overlay.
    if (!mOverlayView_) return;
    mOverlayView_->removeFromSuperview();
    mOverlayView_.reset();
    // The timer goes with its overlay; left running, it could remove a later one too early.
    if (timer_) timer_->invalidate();
    timer_.reset();
    mRemovedOverLay_ = true;
}

// ---- The navigation decision ----------------------------------------------------------

bool WebViewController::shouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                                   platform::NavigationType) {
    // A frame inside the page loads as it likes, "kvt" requests included.
    if (!request.isMainDocument()) return true;

    // The request is const, so the rewrite below works on a copy.
    platform::URLRequest effective = request;
    // The short form is expanded before parsing. The main document URL changes along with it, so
    // the copy still describes a main-document request.
    if (effective.url == "kvt://ReviewPrompt") {
        effective.url = "kvt://KVTWebView.ReviewPrompt/";
        effective.mainDocumentURL = effective.url;
    }
    const std::string& url = effective.url;

    if (AppCommand::isAppScheme(url)) {
        // A command may pop this screen and drop its last owner; this reference keeps it alive
        // until removeOverlayView has run.
        auto keep = self<WebViewController>();
        if (auto command = AppCommand::parse(url); command && AppCommand::isTrustedSender(effective, webView))
            performCommand(*command, effective, webView);
        removeOverlayView();
        // The web view never navigates to a command URL, even when the command was not parsed or
        // its sender was refused.
        return false;
    }

    // The arcade and the checkout pages load as they are asked for.
    if (contains(url, "Arcade") || contains(url, "arcade") || contains(url, "Commerce")) return true;

    if (auto d = delegate()) d->checkForSignIn();

    if (contains(url, ".pdf") || contains(url, "http://www") || contains(url, "https://www") || namesImageServer(url))
        webView.setScalesPageToFit(true);

    // This holds until an overlay has been removed once; later pages in the same view load without
    // one.
    if (!mRemovedOverLay_) createOverlayView();

    // Pages outside the site get neither the client id script nor the extra headers.
    if (!sitedomain::isSiteURL(url)) return true;

    auto app = AppDelegate::sharedInstance();
    if (auto hub = app ? app->googleTagHelper() : nullptr) {
        std::string clientId = hub->googleAnalyticsClientId().value_or("");
        if (!clientId.empty()) webView.stringByEvaluatingJavaScript("var kvtNativeAppGAClientId = \"" + clientId + "\";");
    }

    // A site page normally passes here twice. The first time it lacks the headers, so a copy with
    // them is loaded and the original is refused; the second time this test fails and the request
    // is let through. If the update adds no headers, the original loads as it is, which avoids an
    // endless round of resending.
    if (!KVTNetworkingManager::containsCustomHeaders(request)) {
        platform::HTTPRequest withHeaders = request;
        KVTNetworkingManager::updateGlobalHeader(withHeaders);
        // Only a request that now carries the headers is sent again, so it
        // passes here the second time.
        if (KVTNetworkingManager::containsCustomHeaders(withHeaders)) {
            auto keep = self<WebViewController>();
            webView.loadRequest(withHeaders);
            removeOverlayView();
            return false;
        }
    }
    return true;
}

void WebViewController::webViewDidFinishLoad(platform::WebView& webView) {
    // The callback can arrive while other parts of the page are still loading, so the overlay
    // waits for the web view to be idle.
    if (!webView.isLoading()) removeOverlayView();
}

void WebViewController::didFailLoadWithError(platform::WebView&, const platform::WebError& error) {
    // The overlay goes first, so the silent cases below clear it too.
    removeOverlayView();
    // A cancelled load is no failure to report: starting another load, for example, can cancel the
    // one in progress.
    if (error.code == platform::WebErrorCode::Cancelled || error.code == 204 || error.code == 102) return;
    ConnectionAlert::show();
}

// ---- Commands ------------------------------------------------------------------------------

void WebViewController::performCommand(const AppCommand& command, const platform::URLRequest& request,
                                       const platform::WebView& webView) {
    // Names are compared exactly, including case: "closeWithUrl" starts with a small letter,
    // unlike its neighbours. A name not listed does nothing. "ContentPage" and "Signin" pass on
    // the whole request rather than the arguments.
    const std::string& name = command.command;
    const Arguments& args = command.arguments;
    if (name == "TagLocalytics") HandleGap::TagLocalytics(args);
    else if (name == "ApplePay") beginApplePay(args);
    else if (name == "AddRemoveFavoriteProduct") HandleGap::AddRemoveFavoriteProduct(args);
    else if (name == "ContentPage") HandleGap::processGap(request, webView);
    else if (name == "Goto") Goto(args);
    else if (name == "Alert") HandleGap::Alert(args);
    else if (name == "Search") HandleGap::Search(args);
    else if (name == "PDVideo") HandleGap::PDVideo(args);
    else if (name == "PushUrl") PushUrl(args);
    else if (name == "PopToRoot") PopToRoot(args);
    else if (name == "GotoNoGap") GotoNoGap(args);
    else if (name == "PDVariant") PDVariant(args);
    else if (name == "ProgramGuide") return;
    else if (name == "CloseWebView") CloseWebView(args);
    else if (name == "closeWithUrl") CloseWithUrl(args);
    else if (name == "GotoExtBrowser") GotoExtBrowser(args);
    else if (name == "FavoritesReset") FavoritesReset(args);
    else if (name == "PopOverWithUrl") PopOverWithUrl(args);
    else if (name == "ReviewPrompt") ReviewPrompt(args);
    else if (name == "ChangeImageSize") ChangeImageSize(args);
    else if (name == "Product") HandleGap::Product(args);
    else if (name == "Ensemble") HandleGap::Ensemble(args);
    else if (name == "Signin") HandleGap::processGap(request, webView);
}

std::shared_ptr<WebViewController> WebViewController::sibling(const std::string& url) const {
    auto screen = initWithFrameP(mFrameP_, mFrameL_, url);
    // The delegate is passed on as a weak pointer, so the new screen doesn't keep it alive. The
    // URL loads once the new screen's view does.
    screen->setDelegate(delegate_);
    screen->setMShouldShowRightBarButton(mShouldShowRightBarButton());
    return screen;
}

std::optional<std::string> WebViewController::productIdInGotoURL(const std::string& url) {
    // The path "/m/product/1234" gives "1234", "/m/product" gives an empty string, and "/m/show"
    // gives none. Only the first "m" part is tried, and both words match in any case.
    auto parts = pathComponents(url);
    auto m = std::find_if(parts.begin(), parts.end(), [](const std::string& p) { return isEqualIgnoringCase(p, "m"); });
    if (m == parts.end() || m + 1 == parts.end() || !isEqualIgnoringCase(*(m + 1), "product")) return std::nullopt;
    if (m + 2 == parts.end()) return std::string();
    const std::string& id = *(m + 2);
    // The real query is already gone, but unescaping can bring a question mark back: "12%3Fa"
    // becomes "12?a" and is cut to "12".
    return id.substr(0, id.find('?'));
}

void WebViewController::Goto(const Arguments& arguments) {
    // The URL is the second argument, unlike in GotoNoGap, which reads the first.
    if (arguments.size() < 2) return;
    std::string url = arguments[1];
    // A relative address is completed with the API server, so "m/product/77" gets the server and a
    // slash in front.
    if (!Helpers::URLContainsHttpScheme(url)) url = kvtfetch::apiServer() + "/" + url;
    auto id = productIdInGotoURL(url);
    // An id of digits opens the native product screen. One such as "12ab" fails the test and its
    // URL opens as a web page; an empty id passes, since all_of holds for an empty range.
    if (id && std::all_of(id->begin(), id->end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) {
        PushController::productDetail("Simple", *id, "slug");
        return;
    }
    auto screen = sibling(url);
    // A tablet pushes onto this screen's own navigation controller, other devices onto the one
    // PushController supplies.
    auto nav = platform::Device::current().isTablet() ? navigationController() : PushController::getNavigationController();
    if (nav) nav->pushViewController(screen, true);
}

void WebViewController::Alert(const Arguments& arguments) { HandleGap::Alert(arguments); }

void WebViewController::PushUrl(const Arguments& arguments) {
    if (arguments.empty()) return;
    // Unlike the screens made by sibling, this one starts with empty frames and takes over neither
    // the delegate nor the bar-button flag.
    if (auto shop = mNavigationController()) shop->pushViewController(initWithFrame({}, arguments[0]), true);
}

void WebViewController::SetTitle(const Arguments& arguments) {
    if (arguments.empty()) return;
    // The title goes to the screen on top of the shop stack, which need not be this one. Plus
    // signs stand for spaces: "Gift+Cards" becomes "Gift Cards".
    if (auto shop = mNavigationController())
        if (auto top = shop->topViewController())
            top->navigationItem().setTitle(urltext::replaceAll(arguments[0], "+", " "));
}

void WebViewController::CloseWithUrl(const Arguments& arguments) {
    if (arguments.size() < 2) return;
    const std::string& url = arguments[1];
    auto shop = mNavigationController();
    // With fewer than two screens there is nothing to go back to, so the URL loads in this screen
    // instead.
    if (!shop || shop->viewControllers().size() < 2) {
        loadURL(url);
        return;
    }
    const auto& stack = shop->viewControllers();
    // In a stack of three this is index 1, the screen under the top. It is copied as a shared
    // pointer because the pop changes the stack that the reference above names.
    auto below = stack[stack.size() - 2];
    // Any other screen below is shown again as it was.
    if (auto web = std::dynamic_pointer_cast<WebViewController>(below)) web->loadURL(url);
    shop->popToViewController(below, true);
}

void WebViewController::CloseWebView(const Arguments&) {
    // The delegate may handle the closing itself; the shop tab is selected only if there is no
    // delegate or it returns false.
    if (auto d = delegate(); d && d->closeWebView()) return;
    if (auto app = AppDelegate::sharedInstance())
        if (auto tabs = app->mTabBarController()) tabs->setSelectedIndex(AppDelegate::kShopTab);
}

void WebViewController::PopToRoot(const Arguments&) {
    if (auto tabs = tabBarController()) tabs->setSelectedIndex(AppDelegate::kShopTab);
    PushController::PopToRoot();
}

void WebViewController::FavoritesReset(const Arguments&) { FavoritesManager::sharedInstance().fetchAllFavorites(); }

void WebViewController::GotoExtBrowser(const Arguments& arguments) {
    // Only web addresses leave the app; another scheme could start any app.
    if (!arguments.empty() && sitedomain::isWebURL(arguments[0])) platform::Application::shared().openURL(arguments[0]);
}

void WebViewController::GotoNoGap(const Arguments& arguments) {
    if (arguments.empty()) return;
    if (auto shop = mNavigationController()) shop->pushViewController(sibling(arguments[0]), true);
}

void WebViewController::PDVariant(const Arguments& arguments) {
    if (arguments.empty()) return;
    if (auto d = delegate())
        d->respondToPDVariantCommand(platform::Value::dictionary({{"imageName", platform::Value(arguments[0])}}));
}

void WebViewController::PopOverWithUrl(const Arguments& arguments) {
    // The popup opens only from a screen whose bar-button flag is set; otherwise the command is
    // ignored.
    if (!arguments.empty() && mShouldShowRightBarButton()) loadWebViewPopupForURL(arguments[0]);
}

void WebViewController::ReviewPrompt(const Arguments&) {
    auto& defaults = platform::UserDefaults::standard();
    // Once a value is stored, later calls change nothing.
    if (!defaults.object("RevewPromptEligible01232014").isNil()) return;
    defaults.set("RevewPromptEligible01232014", platform::Value("yes"));
    defaults.synchronize();
}

void WebViewController::ChangeImageSize(const Arguments& arguments) {
    if (arguments.empty()) return;
    // "PLUS" and "plus" both pass true; any other word passes false.
    if (auto d = delegate()) d->selectImageSizePlus(isEqualIgnoringCase(arguments[0], "plus"));
}
