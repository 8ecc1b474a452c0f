/*
 * Shows products as a scrolling grid, fed either by a page layout or by a ready product list;
 * apiType_ decides which in pageSetUp. For a page layout, set-up copies the paging position, sort
 * and products into the controller, puts up a header, and builds the collection view last; with a
 * banner, that step waits until the web view has loaded or failed. Cells coming into view ask for
 * further pages, which are appended to dataObjects_, while applying a filter fetches a new page
 * layout and runs the set-up again. Paging and filter fetches share isFetching_, which holds back
 * paging until the answer has arrived.
 */
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"

#include <cctype>
#include <unordered_set>

#include "Analytics/CoreMetrics.h"
#include "Analytics/SortFilterGTMTag.h"
#include "Browse/SortFilterViewController.h"
#include "Shell/ConnectionAlert.h"
#include "Foundation/InterfaceHelper.h"
#include "Foundation/KVTFacadeAppSettings.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "Model/KVTFetch.h"
#include "Model/KVTListOfFilters.h"
#include "Model/KVTPageLayout.h"
#include "Model/KVTProductGrid.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Overlays.h"
#include "Product/FavoritesManager.h"
#include "Shell/AppCommand.h"
#include "Shell/HandleGap.h"
#include "Shell/PellixHelper.h"
#include "Shell/PushController.h"

using platform::Rect;
using platform::Size;

namespace {

constexpr const char* kCellID = "cellID";
constexpr const char* kHeaderID = "HeaderView";
// Setting the height to auto first makes the block shrink or grow to its content, so the number
// that comes back is the natural height. The second script then stretches the block to the web
// view's own height, so it has to run after the measuring.
constexpr const char* kBannerScript = "$('#content-wrapper').css('height','auto').height()";
constexpr const char* kBannerFixScript = "$('#content-wrapper').css('height','100vh')";
// Used as the collection view's background, this colour shows through the one-point gaps between
// tiles and so draws the grid lines. The separator under the no-results header uses it too.
const platform::Color kGridLines = platform::Color::rgba(202 / 255.0, 202 / 255.0, 202 / 255.0);

bool isTablet() { return platform::Device::current().isTablet(); }

std::string apiServer() { return URLManager::sharedInstance().apiserver().value_or("(null)"); }

// A missing page and a page without a layout both give nullopt, so callers can pass pageLayout_
// without testing it.
std::optional<std::string> taxonomyName(const std::shared_ptr<KVTPageLayout>& page) {
    return page && page->layout ? page->layout->taxonomyName : std::nullopt;
}

// The view's origin in the coordinates of an ancestor (scroll offsets included).
std::optional<platform::Point> originIn(const platform::View& view, const platform::View& ancestor) {
    // Each step up adds the parent's frame origin and takes off its bounds origin, which is where
    // a scrolling view keeps its offset. The ancestor's own frame and offset are left out, so the
    // result is in its content coordinates. A heart at (10, 8) directly in a cell at (0, 400)
    // gives (10, 408) for the collection view, however far that is scrolled.
    platform::Point p = view.frame().origin();
    for (auto v = view.superview(); v; v = v->superview()) {
        if (v.get() == &ancestor) return p;
        p.x += v->frame().x - v->bounds().x;
        p.y += v->frame().y - v->bounds().y;
    }
    // The walk reached the top without meeting the ancestor, so the view is not inside it and has
    // no position there.
    return std::nullopt;
}

} // namespace

// ---- Creation ----------------------------------------------------------------------

std::shared_ptr<ProductCollectionViewController> ProductCollectionViewController::initWithModel(
    std::shared_ptr<KVTPageLayout> model, bool isSearch, const std::string& filterTerm, bool fireCoremetrics) {
    auto grid = std::make_shared<ProductCollectionViewController>();
    grid->pageLayout_ = std::move(model);
    grid->apiType_ = "PageLayout";
    grid->isSearch_ = isSearch;
    grid->filterTerm_ = filterTerm;
    // The model has been moved into the member by now, so this test and the page-view tag below
    // read pageLayout_ and not the emptied parameter.
    if (grid->pageLayout_) {
        grid->setScreenType(grid->pageLayout_->screenType);
        grid->setScreenName(grid->pageLayout_->screenName);
    }
    if (fireCoremetrics)
        CoreMetrics::throwPageViewTagForPageID(taxonomyName(grid->pageLayout_),
                                               grid->pageLayout_ ? grid->pageLayout_->term : std::nullopt,
                                               std::nullopt, std::string("Grid"));
    return grid;
}

std::shared_ptr<ProductCollectionViewController> ProductCollectionViewController::initWithSpecialProduct(
    std::shared_ptr<KVTProductGrid> productGrid, bool isSearch) {
    auto grid = std::make_shared<ProductCollectionViewController>();
    grid->apiType_ = "SpecialProduct";
    // A null list is replaced by one built from an empty value, because setupForSpecialProduct
    // reads productGrid_ without testing it.
    grid->productGrid_ = productGrid ? std::move(productGrid) : KVTProductGrid::modelObjectWithDictionary(platform::Value());
    grid->isSearch_ = isSearch;
    grid->filterTerm_ = "";
    return grid;
}

ProductCollectionViewController::~ProductCollectionViewController() {
    // The banner may still be loading when the grid goes away. Stopping it and clearing its
    // delegate keeps late load callbacks from reaching a destroyed controller.
    if (bannerWebView_) {
        bannerWebView_->stopLoading();
        bannerWebView_->setDelegate({});
    }
    platform::NotificationCenter::defaultCenter().removeObserver(observerToken());
}

// ---- Appearance --------------------------------------------------------------------

void ProductCollectionViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    bannerHeight_ = 0;
    view()->setBackgroundColor(platform::Color::white());
    // This is the expected size of a first page, compared with the loaded count in
    // isMoreProductsToFetch. How many products a request asks for comes from nextTake_ instead.
    noToFetch_ = isTablet() ? 36 : 12;
    // The notification centre keeps the handler until the destructor removes it. A strong pointer
    // in the handler would keep the controller alive, and that destructor would not run.
    std::weak_ptr<ProductCollectionViewController> weak = self<ProductCollectionViewController>();
    platform::NotificationCenter::defaultCenter().addObserver(
        observerToken(), platform::kOrientationDidChangeNotification, [weak](const platform::Notification&) {
            if (auto grid = weak.lock()) grid->viewWillTransitionToSize(grid->view()->frame().size());
        });
    pageSetUp();
}

void ProductCollectionViewController::pageSetUp() {
    // Any other apiType_ value, including an unset one, takes the page layout path, which copes
    // with a missing model.
    if (apiType_ == "SpecialProduct") setupForSpecialProduct();
    else setupForPageLayout();
}

void ProductCollectionViewController::viewWillAppear(bool animated) { RootViewController::viewWillAppear(animated); }

void ProductCollectionViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    // The product just opened may have changed its favorite mark.
    if (productCollectionView_) {
        // The tile that opened the product page is still selected on return, so reloading the
        // selection refreshes that tile without rebuilding the whole grid.
        auto selected = productCollectionView_->indexPathsForSelectedItems();
        if (!selected.empty()) productCollectionView_->reloadItems(selected);
    }
    PellixHelper::shouldShowPellixExperience(pageLayout_ ? pageLayout_->term : std::nullopt);
}

void ProductCollectionViewController::viewWillTransitionToSize(Size) {
    // Tile sizes depend on orientation and view size, so the old layout has to be dropped. The
    // size passed in is not used; cellSize is given the view's frame when the layout asks again.
    if (productCollectionView_) productCollectionView_->invalidateLayout();
    // A page with a banner and no products consists of the banner alone, and its height was
    // measured at the old width. It is set up again so that the banner is loaded and measured
    // anew; other pages keep their views.
    if (pageLayout_ && pageLayout_->getBannerWidget() && pageLayout_->getProductCount() < 1) handleRotation();
}

void ProductCollectionViewController::handleRotation() {
    // Orientation changes are also announced while this grid is not on screen, and then nothing is
    // rebuilt.
    if (!isViewLoaded() || !view()->window()) return;
    pageSetUp();
}

// ---- Set-up ------------------------------------------------------------------------

void ProductCollectionViewController::setupForPageLayout() {
    // The set-up steps below use pageLayout_ without testing it, so a missing model becomes an
    // empty page here.
    if (!pageLayout_) pageLayout_ = KVTPageLayout::modelObjectWithDictionary(platform::Value());
    // The sort is cleared before setupData selects the one the page reports. After a refetch the
    // panel's choice is therefore replaced by what the new page says.
    kvtSortData_ = KVTSortData();
    setupData();
    if (pageLayout_->isWidgetType("NoResultsGrid")) {
        setupNoResultsView();
    } else {
        setupRefinementView();
        setupBanner();
    }
}

void ProductCollectionViewController::setupData() {
    std::string title = taxonomyName(pageLayout_).value_or("");
    setTitle(title);
    navigationItem().setTitle(title);
    nextSkip_ = pageLayout_->getNextSkip();
    nextTake_ = pageLayout_->getNextTake();
    kvtSortData_.setSelectedSortWithValue(pageLayout_->getSort());
    // Assigning replaces the whole list, so after a refetch the products that paging had appended
    // to the old page are gone as well.
    dataObjects_.assign(pageLayout_->getProducts().begin(), pageLayout_->getProducts().end());
}

void ProductCollectionViewController::setupRefinementView() {
    // This runs again after a refetch or a rotation, so the earlier header, no-results view and
    // separator are taken out first; otherwise they would pile up under the new ones.
    if (sectionHeaderView_) sectionHeaderView_->removeFromSuperview();
    if (noResultsView_) noResultsView_->removeFromSuperview();
    if (separator_) separator_->removeFromSuperview();
    noResultsView_.reset();
    separator_.reset();
    sectionHeaderView_ = GridHeaderView::initWithFrame({0, 0, view()->frame().width, 44});
    if (!sectionHeaderView_) return;
    sectionHeaderView_->setDelegate(weakSelf<GridHeaderDelegate>());
    if (sectionHeaderView_->productCountLabel)
        sectionHeaderView_->productCountLabel->setText("(" + std::to_string(getTotalProductCount()) + " Products)");
    if (auto button = sectionHeaderView_->button) {
        button->setCornerRadius(5.0);
        button->setBorderColor(platform::Color::clear());
        button->setClipsToBounds(false);
        button->setBackgroundColor(platform::Color::rgba(0, 163 / 255.0, 224 / 255.0));
    }
    sectionHeaderView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    // The bar stays hidden until setupCollectionView decides whether there are products to refine.
    // With a banner, that happens after the load has ended.
    sectionHeaderView_->setHidden(true);
    view()->addSubview(sectionHeaderView_);
}

void ProductCollectionViewController::setupBanner() {
    auto banner = pageLayout_->getBannerWidget();
    if (!banner) {
        // The web view is let go and not just removed, because viewForSupplementaryElement puts
        // bannerWebView_ into the section header whenever it is set.
        bannerHeight_ = 0;
        if (bannerWebView_) {
            bannerWebView_->setDelegate({});
            bannerWebView_->removeFromSuperview();
            bannerWebView_.reset();
        }
        // The grid starts two points below the bar: at 46 with the 44-point bar, or at 2 if the
        // bar could not be made.
        setupCollectionView((sectionHeaderView_ ? sectionHeaderView_->frame().height : 0) + 2.0);
        return;
    }
    // One point is a placeholder until webViewDidFinishLoad stores the measured height or
    // didFailLoadWithError sets it to zero.
    bannerHeight_ = 1.0;
    if (bannerWebView_) {
        // The delegate goes before the load is stopped, so nothing the old web view reports about
        // being stopped comes back to this controller.
        bannerWebView_->setDelegate({});
        bannerWebView_->stopLoading();
        bannerWebView_->removeFromSuperview();
    }
    bannerWebView_ = std::make_shared<platform::WebView>(Rect{0, 0, view()->frame().width, 1.0});
    bannerWebView_->setDelegate(weakSelf<platform::WebViewDelegate>());
    // The banner becomes the section header and moves along with the products, so it must not
    // scroll by itself.
    bannerWebView_->scrollView()->setScrollEnabled(false);
    bannerWebView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    bannerWebView_->setHidden(true);
    view()->addSubview(bannerWebView_);
    std::string uri = banner->link && banner->link->uri ? *banner->link->uri : "";
    // The collection view follows once the block has loaded and been measured.
    bannerWebView_->loadRequest(loadURL(uri));
}

platform::HTTPRequest ProductCollectionViewController::loadURL(const std::string& address) {
    return URLConnection::getRequestForURL(LayoutApiBuilder::buildLayoutApiUrl(address));
}

void ProductCollectionViewController::setupNoResultsView() {
    if (sectionHeaderView_) sectionHeaderView_->removeFromSuperview();
    // Other methods take a set sectionHeaderView_ to mean that the bar is on screen, so the
    // pointer is cleared along with the view.
    sectionHeaderView_.reset();
    if (noResultsView_) noResultsView_->removeFromSuperview();
    // The same height places all three parts. With 90, the no-results view covers 0 to 90, the
    // separator 90 to 92, and the grid starts at 92; changing one of them means changing the
    // others.
    const double h = isResoultion3X() ? 90 : 100;
    noResultsView_ = NoResultsHeaderView::initWithFrame({0, 0, view()->frame().width, h});
    if (noResultsView_) {
        noResultsView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
        view()->addSubview(noResultsView_);
        noResultsView_->setup(*pageLayout_);
    }
    addSeperator(h);
    setupCollectionView(h + 2);
}

void ProductCollectionViewController::addSeperator(double y) {
    if (separator_) separator_->removeFromSuperview();
    separator_ = std::make_shared<platform::View>(Rect{0, y, view()->frame().width, 2.0});
    separator_->setBackgroundColor(kGridLines);
    separator_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    view()->addSubview(separator_);
}

void ProductCollectionViewController::setupForSpecialProduct() {
    setTitle("Items Recently Aired");
    navigationItem().setTitle("Items Recently Aired");
    setScreenName(std::string("Items Recently Aired"));
    setScreenType(std::string("Grid"));
    // The numbers are kept as text, the form a page layout delivers them in. They start no paging
    // here, since isMoreProductsToFetch turns down this kind of grid first.
    nextTake_ = std::to_string(productGrid_->nextTake);
    nextSkip_ = std::to_string(productGrid_->nextSkip);
    dataObjects_.assign(productGrid_->products.begin(), productGrid_->products.end());
    setupCollectionView(0);
}

void ProductCollectionViewController::setupCollectionView(double top) {
    auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
    // One point between tiles leaves room for the grid lines; cellSize takes a point off each
    // tablet tile to make up for it.
    layout->minimumInteritemSpacing = 1.0;
    layout->minimumLineSpacing = 1.0;
    layout->sectionInset = {};
    Rect bounds = view()->frame();
    // A new collection view is built on each call, so the one from the previous set-up has to
    // leave the screen first.
    if (productCollectionView_) productCollectionView_->removeFromSuperview();
    // What the top takes is subtracted from the height, so the grid still ends at the view's lower
    // edge: in a view 667 high with top 46, it is 621 high.
    productCollectionView_ = std::make_shared<ProductCollectionView>(Rect{0, top, bounds.width, bounds.height - top}, layout);
    productCollectionView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth |
                                                platform::Autoresizing::FlexibleHeight);
    productCollectionView_->setBackgroundColor(kGridLines);
    productCollectionView_->registerCell(kCellID, [] { return ProductCollectionViewCell::loadFromNib(); });
    productCollectionView_->registerSupplementaryView(platform::kCollectionElementKindSectionHeader, kHeaderID, [] {
        // The nib registry outlives this grid, so the plain header view is registered once and
        // then reused. It starts out empty and gets the banner in viewForSupplementaryElement.
        if (!platform::Nib::hasView("Banner"))
            platform::Nib::registerView("Banner", [] { return std::make_shared<platform::View>(); });
        return platform::Nib::loadView("Banner");
    });
    // bannerHeight_ must be final before this method is called, because the header's space is
    // reserved from it here.
    layout->headerReferenceSize = {bounds.width, bannerHeight_};
    productCollectionView_->setDataSource(weakSelf<platform::CollectionViewDataSource>());
    productCollectionView_->setDelegate(weakSelf<platform::CollectionViewDelegate>());
    if (sectionHeaderView_) sectionHeaderView_->setHidden(pageLayout_ && pageLayout_->getProductCount() < 1);
    if (bannerWebView_) bannerWebView_->setHidden(false);
    view()->addSubview(productCollectionView_);
    productCollectionView_->reloadData();
}

// ---- Data --------------------------------------------------------------------------

std::shared_ptr<KVTProducts> ProductCollectionViewController::getProduct(long index) const {
    // An index outside the loaded products gives null, which didSelectItem and btnFavoriteTapped
    // test for before going on.
    if (index < 0 || static_cast<std::size_t>(index) >= dataObjects_.size()) return nullptr;
    return dataObjects_[static_cast<std::size_t>(index)];
}

std::int64_t ProductCollectionViewController::getTotalProductCount() const {
    // This is the total the page reports, which can be larger than the number of products loaded
    // so far.
    return pageLayout_ ? pageLayout_->getTotalProductCount() : 0;
}

bool ProductCollectionViewController::isResoultion3X() const { return platform::Device::current().scale() > 2.0; }

// ---- Paging ------------------------------------------------------------------------

bool ProductCollectionViewController::isMoreProductsToFetch(long index) const {
    if (apiType_ == "SpecialProduct") return false;
    // A take of zero marks the end of the list; reloadForMoreData also sets it when a page brings
    // nothing new.
    if (nextTake_ == "0") return false;
    const auto loaded = static_cast<std::uint64_t>(dataObjects_.size());
    const auto total = getTotalProductCount();
    // A negative total is ruled out before the cast, which would turn it into a huge number and
    // keep the paging going.
    if (total < 0 || static_cast<std::uint64_t>(total) <= loaded) return false;
    // The next page is requested once the shopper is halfway through what is loaded, before the
    // end comes into view. With 72 of 120 products loaded, item 36 is the first to pass.
    if (index >= 0 && static_cast<std::uint64_t>(index) >= loaded / 2) return true;
    // When exactly one first page is loaded, an item before the halfway mark is enough as well. On
    // a tablet with 36 loaded, showing item 0 already asks for the second page.
    return static_cast<long>(loaded) == noToFetch_;
}

void ProductCollectionViewController::fetchMoreProducts(long index) {
    // Many cells come into view while one request is under way. Without the isFetching_ test, each
    // could ask for the same page again, since nextSkip_ moves on only when the answer arrives.
    if (isFetching_ || !isMoreProductsToFetch(index) || !pageLayout_) return;
    // Set before the request goes out, so an answer delivered during the call still leaves the
    // flag cleared.
    isFetching_ = true;
    std::weak_ptr<ProductCollectionViewController> weak = self<ProductCollectionViewController>();
    pageLayout_->fetchMoreProducts(nextSkip_, nextTake_, kvtSortData_.sSelectedValue.value_or("default_Sort"), isSearch_,
                                   filterTerm_, [weak](std::shared_ptr<KVTProductGrid> grid, bool answered) {
                                       if (auto self = weak.lock()) self->reloadForMoreData(grid, answered);
                                   });
}

void ProductCollectionViewController::reloadForMoreData(const std::shared_ptr<KVTProductGrid>& grid, bool answered) {
    // Cleared before any early return, because a flag left set after a failed page would block all
    // further paging.
    isFetching_ = false;
    // A failed page is not the end of the list: the next display asks again.
    if (!answered || !grid) return;
    // A product the grid holds already is not shown again, and a page that
    // brings no new one ends the paging, whatever it offers next: no answer
    // fills a grid with copies or has the same page asked for over and over.
    // A card without an id goes in but counts as nothing new.
    std::unordered_set<std::string> held;
    for (const auto& p : dataObjects_)
        if (p && p->identity && !p->identity->empty()) held.insert(*p->identity);
    bool brought = false;
    for (const auto& p : grid->products) {
        if (!p) continue;
        if (p->identity && !p->identity->empty()) {
            // The insert fails for an id seen before, whether in the grid or earlier in this page.
            // With A and B held, a page of B, C, C adds C once and counts as having brought
            // something new.
            if (!held.insert(*p->identity).second) continue;
            brought = true;
        }
        dataObjects_.push_back(p);
    }
    // If the whole page was known already, the zero stored here stops the paging until setupData
    // reads new values from another page.
    nextTake_ = brought ? std::to_string(grid->nextTake) : "0";
    nextSkip_ = std::to_string(grid->nextSkip);
    if (productCollectionView_) productCollectionView_->reloadData();
}

// ---- Collection view ---------------------------------------------------------------

long ProductCollectionViewController::numberOfItems(platform::CollectionView&, long) {
    return static_cast<long>(dataObjects_.size());
}

std::shared_ptr<platform::CollectionViewCell> ProductCollectionViewController::cellForItem(
    platform::CollectionView& cv, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<ProductCollectionViewCell>(cv.dequeueReusableCell(kCellID, ip));
    // A cell of another type cannot show a product, so an empty plain cell takes its place and the
    // collection view still gets one for this position.
    if (!cell) return std::make_shared<platform::CollectionViewCell>();
    cell->setDelegate(weakSelf<ProductCollectionViewCellDelegate>());
    cell->setupCell(getProduct(ip.row));
    return cell;
}

void ProductCollectionViewController::willDisplayCell(platform::CollectionView&, platform::CollectionViewCell&,
                                                      const platform::IndexPath& ip) {
    // The collection builds its cells ahead of showing them; a page is asked
    // for when a cell comes into view.
    if (!isFetching_) fetchMoreProducts(ip.row);
}

std::shared_ptr<platform::View> ProductCollectionViewController::viewForSupplementaryElement(
    platform::CollectionView& cv, const std::string& kind, const platform::IndexPath& ip) {
    if (kind != platform::kCollectionElementKindSectionHeader) return nullptr;
    auto header = cv.dequeueReusableSupplementaryView(kind, kHeaderID, ip);
    // Adding the web view here moves it out of the main view and into the header, so the banner
    // scrolls with the products. It is repeated for each header handed out, since that may be a
    // different view after a reload.
    if (header && bannerWebView_) header->addSubview(bannerWebView_);
    return header;
}

Size ProductCollectionViewController::cellSize(Size viewSize) {
    if (!isTablet()) {
        // Phones show one tile per row across the full width, and the divisor sets how many rows
        // fit. A view 700 high at scale 3 gives tiles of 200, as does one 500 high at scale 2.
        double divisor = platform::Device::current().scale() > 2.0 ? 3.5 : 2.5;
        return {viewSize.width, viewSize.height / divisor};
    }
    auto o = InterfaceHelper::statusBarOrientation();
    bool portrait = o == platform::Orientation::Portrait || o == platform::Orientation::PortraitUpsideDown;
    // The point taken off leaves room for the spacing between tiles. A width of 768 in portrait
    // gives 255, and three tiles with two gaps need 767; 1024 in landscape also gives 255, and
    // four tiles with three gaps need 1023. Without it, the last tile would drop to the next row.
    return {viewSize.width / (portrait ? 3 : 4) - 1, 380};
}

std::optional<Size> ProductCollectionViewController::sizeForItem(platform::CollectionView&, const platform::IndexPath&) {
    return cellSize(view()->frame().size());
}

std::optional<Size> ProductCollectionViewController::referenceSizeForHeader(platform::CollectionView& cv, long) {
    // The width comes from the collection view's present frame, so the header follows a rotation,
    // while the height stays as last measured.
    return Size{cv.frame().width, bannerHeight_};
}

void ProductCollectionViewController::didSelectItem(platform::CollectionView&, const platform::IndexPath& ip) {
    auto product = getProduct(ip.row);
    if (!product) return;
    PushController::productDetail("Simple", product->identity.value_or(""), product->getSlug());
}

// ---- Banner ------------------------------------------------------------------------

void ProductCollectionViewController::webViewDidFinishLoad(platform::WebView& webView) {
    // A banner that has since been replaced may still report; its height must not be applied to
    // the current one.
    if (&webView != bannerWebView_.get()) return;
    std::string answer = webView.stringByEvaluatingJavaScript(kBannerScript);
    webView.stringByEvaluatingJavaScript(kBannerFixScript);
    double height = 0;
    // The answer is text from the page. Text that does not start with a number, or a number out of
    // range, makes stod throw and counts as zero, while trailing text is ignored, so "320px" gives
    // 320.
    try {
        std::size_t used = 0;
        height = answer.empty() ? 0 : std::stod(answer, &used);
    } catch (...) {
        height = 0;
    }
    // Written as a negated range test so that NaN, which fails every comparison, ends up as zero
    // together with negative and absurdly large heights.
    if (!(height >= 0 && height < 100000)) height = 0;
    Rect f = webView.frame();
    webView.setFrame({f.x, f.y, f.width, height});
    // The header's height is cut to whole points: a measured 320.6 leaves the web view at 320.6
    // and reserves 320. It has to be stored before setupCollectionView reads it.
    bannerHeight_ = static_cast<double>(static_cast<long>(height));
    // Without products the refinement bar is hidden, so the banner can start at the very top;
    // otherwise the grid begins right below the bar.
    setupCollectionView(pageLayout_ && pageLayout_->getProductCount() < 1
                            ? 0
                            : (sectionHeaderView_ ? sectionHeaderView_->frame().height : 0));
}

void ProductCollectionViewController::didFailLoadWithError(platform::WebView& webView, const platform::WebError& error) {
    // A cancelled load, or one belonging to a replaced web view, does not count as a failure of
    // the current banner.
    if (&webView != bannerWebView_.get() || error.code == platform::WebErrorCode::Cancelled) return;
    // Without its banner the grid still shows its products.
    bannerHeight_ = 0;
    webView.setFrame({0, 0, webView.frame().width, 0});
    setupCollectionView(sectionHeaderView_ ? sectionHeaderView_->frame().height + 2.0 : 0);
}

bool ProductCollectionViewController::shouldStartLoadWithRequest(platform::WebView& webView,
                                                                 const platform::URLRequest& request,
                                                                 platform::NavigationType) {
    // Links with the app's own scheme are commands to the app. They are handed over for
    // processing, and returning false keeps the web view from trying to open them as pages.
    if (AppCommand::isAppScheme(request.url)) {
        HandleGap::processGap(request, webView);
        return false;
    }
    return true;
}

// ---- Favorites ---------------------------------------------------------------------

void ProductCollectionViewController::btnFavoriteTapped(platform::Control& sender) {
    if (!productCollectionView_) return;
    // The tap delivers just the control, not its product, so the tile is found by comparing the
    // control's position with the item frames.
    auto origin = originIn(sender, *productCollectionView_);
    if (!origin) return;
    long count = productCollectionView_->numberOfItems(0);
    for (long i = 0; i < count; ++i) {
        Rect f = productCollectionView_->frameForItem({0, i});
        // The left and top edges belong to a tile, the right and bottom ones do not, so a point on
        // a shared edge matches a single item.
        if (origin->x < f.x || origin->y < f.y || origin->x >= f.x + f.width || origin->y >= f.y + f.height) continue;
        auto product = getProduct(i);
        if (!product) return;
        std::string id = product->identity.value_or("");
        std::weak_ptr<ProductCollectionViewController> weak = self<ProductCollectionViewController>();
        // The id is kept instead of the index, because paging or a new filter can change the list
        // before the answer comes. The answer's value is ignored: the cell flipped its heart
        // before the call, so the marks are set again from the product either way.
        FavoritesManager::sharedInstance().addRemoveFavoriteApi(*product, [weak, id](bool) {
            if (auto self = weak.lock()) self->refreshFavoriteMarks(id);
        });
        return;
    }
}

void ProductCollectionViewController::refreshFavoriteMarks(const std::string& productId) {
    if (!productCollectionView_) return;
    long count = productCollectionView_->numberOfItems(0);
    for (long i = 0; i < count; ++i) {
        // Items without a cell at the moment are skipped; they get their mark from setupCell when
        // they are next shown. The loop does not stop at the first match, so each visible cell
        // with this id is updated.
        auto cell = std::dynamic_pointer_cast<ProductCollectionViewCell>(productCollectionView_->cellForItem({0, i}));
        if (cell && cell->product() && cell->product()->identity == productId) cell->configureCellForFavorite(cell->product());
    }
}

// ---- Sort and filter ---------------------------------------------------------------

std::optional<std::string> ProductCollectionViewController::selectedDepartmentId() const {
    if (!pageLayout_) return std::nullopt;
    // The last entry of the category chain decides. If that entry is null, or if this is a search
    // without a chain, there is no department; the page id is used just for a non-search page
    // whose chain is empty.
    if (!pageLayout_->categoryChain.empty() && pageLayout_->categoryChain.last())
        return pageLayout_->categoryChain.last()->id;
    if (!pageLayout_->categoryChain.empty() || isSearch_) return std::nullopt;
    // The page id, not the query a link brought along.
    std::string term = pageLayout_->term.value_or("");
    // The query goes first, then everything from the first hyphen on: "12-34?x=1" becomes "12-34"
    // and then "12". When a mark is absent, find returns npos and substr keeps the whole text.
    term = term.substr(0, term.find('?'));
    return term.substr(0, term.find('-'));
}

void ProductCollectionViewController::btnSortFilterTapped(const std::shared_ptr<platform::BarButtonItem>& sender) {
    auto name = taxonomyName(pageLayout_);
    CoreMetrics::throwManualLinkClickTagForPageID(name, apiServer(), name, std::string("gridfilter"),
                                                  std::string("changefilter"), std::string("NA"));
    SortFilterGTMTag::buttonFilterOnProductGrid();
    SortFilterViewController::registerStoryboards();
    auto panel = platform::Storyboard::instantiateAs<SortFilterViewController>(SortFilterViewController::kStoryboard,
                                                                               SortFilterViewController::kIdentifier);
    if (!panel) return;
    auto filters = pageLayout_ ? pageLayout_->getFilters() : nullptr;
    // The panel gets a copy of the filters, so the page's own list is not the one being edited;
    // after a cancel the grid carries on with its unchanged page.
    panel->listOfFilters = filters ? filters->copy() : KVTListOfFilters::modelObjectWithDictionary(platform::Value());
    panel->selectedDepartmentId = selectedDepartmentId();
    panel->kvtSortData = kvtSortData_;
    panel->filterTerm = pageLayout_ ? pageLayout_->term.value_or("") : "";
    panel->searchTerm = panel->filterTerm;
    panel->delegate = weakSelf<SortFilterDelegate>();
    panel->sender = sender;
    panel->taxonomyName = name;
    if (pageLayout_) panel->categoryChain = pageLayout_->categoryChain;
    panel->isSearch = isSearch_;
    // The chevron points up while the panel is open. Cancelling, applying and tapping outside each
    // turn it down again, so a new way of closing has to do the same.
    if (isTablet() && sectionHeaderView_)
        animateUIImageView(sectionHeaderView_->chevronImageView, "chevronUp.png", 0.25);
    sortFilterViewController_ = panel;
    auto nav = platform::NavigationController::withRoot(panel);
    nav->setNavigationBarHidden(true);
    panel->setPreferredContentSize({320, 500});
    nav->setModalPresentationStyle(platform::ModalPresentationStyle::Popover);
    panel->setModalPresentationStyle(platform::ModalPresentationStyle::Popover);
    sortFilterPopover_ = std::make_shared<platform::PopoverController>(nav);
    sortFilterPopover_->setPopoverContentSize({320, 500});
    sortFilterPopover_->setDelegate(weakSelf<platform::PopoverControllerDelegate>());
    sortFilterPopover_->presentFromBarButtonItem(sender, 0xF, true);
}

void ProductCollectionViewController::dismissSortFilter(const std::function<void()>& then) {
    // Dismissing the popover may release the last outside reference to this controller. The local
    // one keeps it alive until the method ends.
    auto keep = self<ProductCollectionViewController>();
    if (sortFilterPopover_) sortFilterPopover_->dismiss(true);
    // Both members are released before the follow-up runs, so it finds no panel open. The
    // follow-up does not wait for the closing animation.
    sortFilterPopover_.reset();
    sortFilterViewController_.reset();
    if (then) then();
}

void ProductCollectionViewController::didCancelFilter() {
    std::weak_ptr<ProductCollectionViewController> weak = self<ProductCollectionViewController>();
    dismissSortFilter([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto name = taxonomyName(self->pageLayout_);
        CoreMetrics::throwManualLinkClickTagForPageID(name, apiServer(),
                                                      self->pageLayout_ ? self->pageLayout_->term : std::nullopt,
                                                      std::string("gridfilter"), std::string("selections"),
                                                      std::string("cancel"));
    });
    if (isTablet() && sectionHeaderView_) animateUIImageView(sectionHeaderView_->chevronImageView, "chevronDown.png", 0.25);
    SortFilterGTMTag::buttonCancel();
}

void ProductCollectionViewController::didApplyFilter(const KVTSortData& sortData, const std::string& filterTerm) {
    // The sort may live inside the panel, which dismissSortFilter releases. The copy, and the
    // filter term captured by value below, stay valid for the follow-up.
    KVTSortData chosen = sortData;
    auto name = taxonomyName(pageLayout_);
    CoreMetrics::throwManualLinkClickTagForPageID(name, apiServer(), pageLayout_ ? pageLayout_->term : std::nullopt,
                                                  std::string("gridfilter"), std::string("selections"),
                                                  std::string("apply"));
    if (isTablet() && sectionHeaderView_) animateUIImageView(sectionHeaderView_->chevronImageView, "chevronDown.png", 0.25);
    SortFilterGTMTag::buttonApply();
    std::weak_ptr<ProductCollectionViewController> weak = self<ProductCollectionViewController>();
    dismissSortFilter([weak, chosen, filterTerm] {
        auto self = weak.lock();
        if (!self) return;
        self->kvtSortData_ = chosen;
        self->filterTerm_ = filterTerm;
        // The grid is locked and the spinner shown until takeRefetchedPage undoes both, so another
        // tap cannot start a second fetch from this view in the meantime.
        self->view()->setUserInteractionEnabled(false);
        PushController::startSpinner();
        if (self->isSearch_) self->fetchForSearch(chosen.sSelectedValue, filterTerm);
        else self->fetchForSortFilter(chosen.sSelectedValue, filterTerm);
    });
}

void ProductCollectionViewController::popoverControllerDidDismissPopover(platform::PopoverController&) {
    // Closing the popover by tapping outside sends no cancel tag and fetches nothing; it just
    // releases the panel and turns the chevron down.
    popoverPresentationControllerDidDismissPopover();
}

void ProductCollectionViewController::popoverPresentationControllerDidDismissPopover() {
    sortFilterPopover_.reset();
    sortFilterViewController_.reset();
    if (isTablet() && sectionHeaderView_) animateUIImageView(sectionHeaderView_->chevronImageView, "chevronDown.png", 0.25);
}

void ProductCollectionViewController::fetchForSortFilter(const std::optional<std::string>& sort,
                                                         const std::string& filterTerm) {
    // Marking the refetch as a running fetch keeps cells that come into view from asking for more
    // of the list about to be replaced.
    isFetching_ = true;
    std::weak_ptr<ProductCollectionViewController> weak = self<ProductCollectionViewController>();
    // A term the panel built from the shopper's picks keeps the link's query.
    const std::string pageId = kvtfetch::withLinkQueryOf(filterTerm, pageLayout_ ? pageLayout_->term.value_or("") : "");
    KVTPageLayout::fetchPageLayout(pageId, sort, true, [weak](std::shared_ptr<KVTPageLayout> page, bool answered) {
        if (auto self = weak.lock()) self->takeRefetchedPage(page, answered);
    });
}

void ProductCollectionViewController::fetchForSearch(const std::optional<std::string>& sort,
                                                     const std::string& filterTerm) {
    isFetching_ = true;
    std::weak_ptr<ProductCollectionViewController> weak = self<ProductCollectionViewController>();
    // A search sends its original term and the filter term separately, whereas fetchForSortFilter
    // uses the filter term itself as the page to load.
    std::string term = pageLayout_ ? pageLayout_->term.value_or("") : "";
    KVTPageLayout::fetchSearchGrid(term, filterTerm, sort, [weak](std::shared_ptr<KVTPageLayout> page, bool answered) {
        if (auto self = weak.lock()) self->takeRefetchedPage(page, answered);
    });
}

void ProductCollectionViewController::takeRefetchedPage(const std::shared_ptr<KVTPageLayout>& page, bool answered) {
    // The lock, spinner and flag are undone before anything is decided, so the returns below leave
    // the old grid usable and able to page.
    view()->setUserInteractionEnabled(true);
    PushController::stopSpinner();
    isFetching_ = false;
    // A failed refetch keeps the grid the shopper had.
    if (!answered || !page) {
        ConnectionAlert::show();
        return;
    }
    // A search keeps its grid unless the answer is a search grid again.
    if (isSearch_ && !page->isSearchGrid()) return;
    // The page is swapped in before the set-up, which takes the title, sort, paging position,
    // products and banner from pageLayout_.
    pageLayout_ = page;
    setScreenType(page->screenType);
    setScreenName(page->screenName);
    setupForPageLayout();
    if (isSearch_ && productCollectionView_) productCollectionView_->reloadData();
}

void ProductCollectionViewController::animateUIImageView(const std::shared_ptr<platform::ImageView>& imageView,
                                                         const std::string& imageName, double seconds) {
    if (!imageView) return;
    // The image view and the name are captured by value, so both stay valid however long the
    // animation holds on to its block.
    platform::View::animate(seconds, [imageView, imageName] { imageView->setImage(platform::Image::named(imageName)); });
}
