/*
 * Takes the app from one screen to another: it turns page terms, products, videos and web
 * addresses into view controllers and puts them on the navigation stack of the selected tab.
 * Because getNavigationController looks up that tab at the moment of the call, methods aimed at a
 * given tab select it before they push. Page requests go through fetchPage, which shows the
 * spinner, waits for the layout and then chooses between a drawn page and loadProductGridModel.
 * Phones and tablets part ways for products, videos and some tabs. When the app delegate or tab
 * controller is absent, navigation is skipped.
 */
#include "Shell/PushController.h"

#include "Analytics/GoogleTagHelper.h"
#include "Analytics/LocalyticsGTM.h"
#include "Browse/LayoutViewController.h"
#include "Browse/SearchHistoryViewController.h"
#include "Foundation/CookieHelper.h"
#include "Foundation/KVTEnvironment.h"
#include "Foundation/UIDevice+Info.h"
#include "Foundation/URLEscaping.h"
#include "LiveTV/ManageShowRemindersViewController.h"
#include "LiveTV/ProgramGuideViewController.h"
#include "LiveTV/WatchViewController.h"
#include "Model/KVTFetch.h"
#include "Model/KVTPageLayout.h"
#include "Model/KVTProductDetail.h"
#include "Model/KVTProducts.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/Overlays.h"
#include "Product/KVTVideoFacade.h"
#include "Product/PDPApiClient.h"
#include "Product/PDPViewController.h"
#include "Product/ProductVideoViewController.h"
#include "Product/ProductVideosViewController.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"
#include "Shell/AppDelegate.h"
#include "Shell/InboxViewController.h"
#include "Shell/PellixHelper.h"
#include "Shell/PopoverViewController.h"
#include "Shell/WebViewController.h"

namespace {

std::shared_ptr<platform::TabBarController> tabBar() {
    // Null while there is no app delegate, so callers have to check the result.
    auto app = AppDelegate::sharedInstance();
    return app ? app->mTabBarController() : nullptr;
}

void selectTab(std::size_t index) {
    if (auto tabs = tabBar()) tabs->setSelectedIndex(index);
}

void push(const std::shared_ptr<platform::ViewController>& screen, bool animated) {
    // Accepting null lets callers pass on a storyboard result unchecked.
    if (!screen) return;
    if (auto nav = PushController::getNavigationController()) nav->pushViewController(screen, animated);
}

void categorize(const std::optional<std::string>& screenType, const std::optional<std::string>& screenName,
                const KVTPageLayout& pageLayout) {
    auto app = AppDelegate::sharedInstance();
    // Without an app delegate or a tag helper the page is simply not reported.
    if (auto hub = app ? app->googleTagHelper() : nullptr)
        hub->trackPageCategorization(screenType, screenName, pageLayout.categoryChain, nullptr);
}

// Road 2: the layout drawn as a page, pushed on the tab selected now.
void pushPage(const std::shared_ptr<KVTPageLayout>& pageLayout, const std::string& term) {
    // The type and name reported come from the built screen, not from the layout, so the screen
    // has to be created before the tag is sent.
    auto page = LayoutViewController::initWithModel(pageLayout, term);
    categorize(page->screenType(), page->screenName(), *pageLayout);
    push(page, false);
}

void fetchPage(const std::string& term, const std::optional<std::string>& sort, bool isViewEqualAll,
               bool alwaysPage) {
    // The spinner and the Pellix flag are set before the request goes out, so the flag already
    // matches the new term while the old screen is still showing.
    PushController::startSpinner();
    PellixHelper::shouldShowPellixExperience(term);
    KVTPageLayout::fetchPageLayout(term, sort, isViewEqualAll,
                                   [term, alwaysPage](std::shared_ptr<KVTPageLayout> pageLayout, bool) {
                                       // Runs before any branching, so a failed fetch takes the
                                       // spinner down too.
                                       PushController::stopSpinner();
                                       // A failed fetch may deliver null; an empty model in its
                                       // place lets the code below dereference the layout without
                                       // further checks.
                                       if (!pageLayout) pageLayout = KVTPageLayout::modelObjectWithDictionary(platform::Value());
                                       const bool grid = pageLayout->layout &&
                                                         pageLayout->layout->layoutIdentifier == "DefaultGrid";
                                       // A grid layout goes to loadProductGridModel, which may end
                                       // in a grid, a single product or an alert. With alwaysPage
                                       // set, even a grid layout is drawn as a page.
                                       if (grid && !alwaysPage) {
                                           // Reported from the layout itself, because the product
                                           // and alert outcomes of the next call send no
                                           // categorization of their own.
                                           categorize(pageLayout->screenType, pageLayout->screenName, *pageLayout);
                                           PushController::loadProductGridModel(pageLayout, "", false, true);
                                           return;
                                       }
                                       pushPage(pageLayout, term);
                                   });
}

// A product's id as one path segment of the site's page URL; a query the id
// brought along (from a deep link) stays a query.
std::string productPath(const std::string& slug, const std::string& term) {
    // With slug "tv", a segment "123" and a query "a=1" give "tv/123?a=1"; without a query the "?"
    // is left out. If the term yields no product, the result is "tv/none", and a slug that cannot
    // form a segment becomes "slug".
    auto product = kvtfetch::linkTerm(term);
    if (!product) return kvtfetch::pathSegment(slug).value_or("slug") + "/none";
    return kvtfetch::pathSegment(slug).value_or("slug") + "/" + product->segment +
           (product->query.empty() ? "" : "?" + product->query);
}

} // namespace

// ---- Pages and grids ------------------------------------------------------------

void PushController::layoutOrGrid(const std::string& term, const std::optional<std::string>& sort,
                                  bool isViewEqualAll) {
    // The false lets a grid layout take the product grid road instead of being drawn as a page.
    fetchPage(term, sort, isViewEqualAll, false);
}

void PushController::layoutOrGrid(const std::string& term) { layoutOrGrid(term, std::string("default_Sort"), false); }

void PushController::layoutStorFrontPage(const std::string& term) {
    // The true keeps a storefront on the page road even when its layout is a grid.
    fetchPage(term, std::string("default_Sort"), false, true);
}

void PushController::loadProductGridModel(const std::shared_ptr<KVTPageLayout>& pageLayout,
                                          const std::string& filterTerm, bool isSearch, bool fireCoremetrics) {
    if (!pageLayout) return;
    const std::size_t count = pageLayout->getProductCount();
    // A banner is enough for a grid, even with no products or just one. Without it, two or more
    // products make a grid, one opens its detail directly and none brings up the alert.
    if (pageLayout->getBannerWidget() || count >= 2) {
        auto grid = ProductCollectionViewController::initWithModel(pageLayout, isSearch, filterTerm, fireCoremetrics);
        categorize(grid->screenType(), grid->screenName(), *pageLayout);
        push(grid, false);
        return;
    }
    if (count == 1) {
        auto product = pageLayout->getProduct(0);
        // The product pointer and its identity may both be missing; the detail is then opened with
        // an empty term.
        productDetail("Simple", product ? product->identity.value_or("") : "", product ? product->getSlug() : "");
        return;
    }
    showAlert();
}

void PushController::itemsRecentlyAired() {
    // The tab is selected first, since the next line picks up the stack of whichever tab is
    // selected.
    selectTab(AppDelegate::kWatchTab);
    // Taken before the fetch, so the result lands on the WATCH stack even if another tab is
    // selected by then. The weak hold means a late reply does nothing once that stack is gone.
    std::weak_ptr<platform::NavigationController> watch = getNavigationController();
    KVTPageLayout::fetchItemsRecentlyAired([watch](std::shared_ptr<KVTProductGrid> productGrid, bool) {
        if (auto nav = watch.lock())
            nav->pushViewController(ProductCollectionViewController::initWithSpecialProduct(productGrid, false), true);
    });
}

// ---- Products -----------------------------------------------------------------------

void PushController::productDetail(const std::string& productType, const std::string& term, const std::string& slug) {
    // Phones show the site's own product page in a web view; other devices get the native page.
    if (UIDevice::isIPhone()) {
        push(WebViewController::initWithURL(productDetailWebView(productType, term, slug)), false);
        return;
    }
    iPadPDPage(productType, term, slug);
}

void PushController::iPadPDPage(const std::string& productType, const std::string& term, const std::string& slug) {
    auto container = std::make_shared<iPadOrientationContainerViewController>();
    auto page = PDPViewController::instantiateFromStoryboard();
    // If the storyboard gives no page, nothing is pushed and the empty container is discarded.
    if (!page) return;
    // These are set before page->view() is asked for below, because that call loads the view and
    // its setup may already read them.
    page->setTerm(term);
    page->setProductType(productType);
    page->setSlug(slug);
    container->addChildViewController(page);
    container->view()->addSubview(page->view());
    // The container is pushed rather than the page, so that its width class override applies to
    // the page.
    push(container, true);
}

std::string PushController::productDetailWebView(const std::string& productType, const std::string& term,
                                                 const std::string& slug) {
    const std::string api = kvtfetch::apiServer();
    // An "Ensemble" goes under /ensemble/ and other types under /products/, both through
    // productPath. A "SpecialProduct" term is appended to the server address as it stands, so it
    // has to be a usable path already.
    if (productType == "Ensemble") return api + "/ensemble/" + productPath(slug, term);
    if (productType == "SpecialProduct") return api + "/" + term;
    return api + "/products/" + productPath(slug, term);
}

void PushController::displayProductVideos(const std::shared_ptr<PDPApiClient>& pdpApiClient) {
    auto detail = pdpApiClient ? pdpApiClient->productDetail() : nullptr;
    if (!detail || detail->videos.empty()) return; // no video to choose a default from
    const auto& videos = detail->videos.items();
    // A single video plays at once without the chooser; a null entry is passed on as an empty
    // address.
    if (videos.size() == 1) {
        VideoViewController(videos.front() ? videos.front()->iosUrl.value_or("") : "");
        return;
    }
    auto container = std::make_shared<iPadOrientationContainerViewController>();
    auto screen = ProductVideosViewController::instantiateFromStoryboard();
    if (!screen) return;
    KVTVideoFacade facade;
    // The facade divides the same list into the default and the alternate videos, and the list is
    // known to hold at least two here.
    screen->setDefaultVideo(facade.defaultVideos(videos));
    screen->setAlternateVideos(facade.alternateVideos(videos));
    screen->setPdpApiClient(pdpApiClient);
    container->addChildViewController(screen);
    // As on the product page, the screen gets its data before its view is first requested.
    container->view()->addSubview(screen->view());
    push(container, true);
}

void PushController::VideoViewController(const std::string& videoURL) {
    // The address is put through preFixURL once here, so callers pass it as the model gave it.
    const std::string url = DecodeHelper::preFixURL(videoURL);
    if (UIDevice::isIPhone()) {
        auto player = ProductVideoViewController::instantiateFromStoryboard();
        if (!player) return;
        player->setVideoURL(url);
        // On a phone the player is presented over the current stack; on other devices it is pushed
        // onto it, so leaving it works differently.
        if (auto nav = getNavigationController()) nav->presentViewController(player, false);
        return;
    }
    auto player = std::make_shared<ProductVideoViewController>();
    player->setVideoURL(url);
    push(player, false);
}

// ---- Web pages ----------------------------------------------------------------------

void PushController::loadWebViewController(const std::string& url, bool isGame) {
    // Selected before the push, so that a game opens on the arcade tab's stack.
    if (isGame) selectTab(AppDelegate::kArcadeTab);
    // An address that is already escaped must not be escaped again, or a "%20" in it would turn
    // into "%2520".
    push(WebViewController::initWithURL(urltext::escapeUnlessEscaped(url)), false);
}

void PushController::loadWebViewControllerWithNav(const std::shared_ptr<platform::NavigationController>& nav,
                                                  const std::string& url) {
    // Uses the stack it is given, whichever tab is selected, and passes the address on without
    // escaping it.
    if (nav) nav->pushViewController(WebViewController::initWithURL(url), false);
}

void PushController::loadWebViewControllerWithEndpoint(const std::string& path) {
    // The current tab goes back to its root first, so the web page ends up directly above it.
    PopToRoot();
    loadWebViewController(urltext::replaceAll(kvtfetch::apiServer() + "/" + path, "http://", "https://"), false);
}

// ---- Tabs and other screens ------------------------------------------------------------

void PushController::homePage() {
    // The pop acts on the tab still selected at this point, so the tab being left goes back to its
    // root; only then is the shop tab selected.
    PopToRoot();
    selectTab(AppDelegate::kShopTab);
}

void PushController::PopToRoot() {
    if (auto nav = getNavigationController()) nav->popToRootViewController(false);
}

void PushController::searchHistory() {
    auto nav = getNavigationController();
    if (!nav) return;
    auto search = std::make_shared<SearchHistoryViewController>();
    // This style keeps the screen underneath in place, so it can show through wherever the search
    // screen is transparent.
    search->setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
    nav->presentViewController(search, false);
}

void PushController::AccountViewController() {
    auto tabs = tabBar();
    // The Pellix flag is cleared only on a real change of tab; a call made on the account tab
    // leaves it alone.
    if (tabs && tabs->selectedIndex() != AppDelegate::kAccountTab) {
        PellixHelper::setPellixSharedGlobal(false);
        tabs->setSelectedIndex(AppDelegate::kAccountTab);
    }
    // On a phone the order status page is pushed even if the account tab was already selected.
    if (UIDevice::isIPhone()) loadWebViewController(kvtfetch::apiServer() + "/COMMERCE/ORDERSTATUS");
}

void PushController::debugView() {
    push(platform::Storyboard::instantiate("KVTSettings", "AppSettingsViewController"), true);
}

void PushController::ProgramGuide() {
    selectTab(AppDelegate::kWatchTab);
    auto nav = getNavigationController();
    // If the guide is already visible it is left as it is, so repeated calls do not stack copies
    // of it.
    if (!nav || std::dynamic_pointer_cast<ProgramGuideViewController>(nav->visibleViewController())) return;
    nav->pushViewController(
        ProgramGuideViewController::initWithFrame(platform::Device::current().screenBounds(), false), true);
}

void PushController::LiveVideo(const std::string& channelName) {
    selectTab(AppDelegate::kWatchTab);
    auto nav = getNavigationController();
    if (!nav) return;
    // The WATCH tab's root already plays the first channel on a tablet.
    if (!UIDevice::isIPhone() && channelName == "KVT") {
        // Going back to the root is enough here, so no second player is made for that channel.
        nav->popToRootViewController(false);
        return;
    }
    auto watch = std::make_shared<WatchViewController>();
    // The channel is named before the screen is shown.
    watch->loadChannelNamed(channelName);
    // Any earlier player is popped first, so the stack holds just the root and the new one.
    nav->popToRootViewController(false);
    nav->pushViewController(watch, false);
}

void PushController::myShowReminder() {
    // Has to come before push, which adds to the selected tab.
    selectTab(AppDelegate::kAccountTab);
    push(ManageShowRemindersViewController::initWithFrame(platform::Device::current().screenBounds()), true);
}

void PushController::inbox() {
    // Counted before the checks below, so the tap is recorded even if the inbox cannot be opened.
    LocalyticsGTM::inboxButtonTapped();
    auto tabs = tabBar();
    if (!tabs) return;
    tabs->setSelectedIndex(AppDelegate::kAccountTab);
    auto nav = getNavigationController();
    if (!nav) return;
    // Popping first keeps a second call from stacking one inbox on another.
    nav->popToRootViewController(false);
    nav->pushViewController(std::make_shared<InboxViewController>(), false);
}

// ---- Services ---------------------------------------------------------------------------

void PushController::startSpinner() {
    // The type, style and colour are set ahead of show() so that they apply to the spinner it
    // brings up.
    platform::ProgressSpinner::setDefaultAnimationType(platform::ProgressSpinner::AnimationType::Native);
    platform::ProgressSpinner::setDefaultStyle(platform::ProgressSpinner::Style::Custom);
    platform::ProgressSpinner::setBackgroundColor(platform::Color::rgba(0.9, 0.9, 0.9));
    platform::ProgressSpinner::show();
}

void PushController::startSpinnerWithView(const std::shared_ptr<platform::View>& view) {
    platform::ProgressSpinner::showInView(view);
}

void PushController::stopSpinner() { platform::ProgressSpinner::dismiss(); }

void PushController::showAlert() {
    // The empty weak pointer means no delegate hears of the dismissal; OK just closes the alert.
    auto alert = std::make_shared<platform::AlertView>("", "No products found", std::weak_ptr<platform::AlertViewDelegate>(),
                                                       std::string("OK"));
    alert->show();
}

void PushController::pushGTM(const platform::Value& dictionary) {
    auto app = AppDelegate::sharedInstance();
    // The dictionary is dropped when there is no app delegate or tag helper.
    if (auto hub = app ? app->googleTagHelper() : nullptr) hub->dataLayerPush(dictionary);
}

bool PushController::isSignedIn() { return CookieHelper::signedIn(); }

std::shared_ptr<platform::NavigationController> PushController::getNavigationController() {
    auto tabs = tabBar();
    // Null as well when the selected tab's controller is not a navigation controller, so callers
    // check before they use it.
    return tabs ? std::dynamic_pointer_cast<platform::NavigationController>(tabs->selectedViewController()) : nullptr;
}

bool PushController::getDebugValue() {
    // Only the exact text "YES" turns this on; "yes" or "1" gives false.
    return platform::UserDefaults::standard().string("ShouldUseNewAPI") == std::optional<std::string>("YES");
}
