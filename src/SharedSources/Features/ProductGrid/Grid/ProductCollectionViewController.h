/*
 * Declares the screen controller for a product grid, which is also the data source and delegate of
 * the views it works with. A factory hands it either a page layout or a ready product grid, and
 * the set-up methods cover those two sources separately. Scrolling, header taps, the sort and
 * filter panel, the banner and the favorite buttons all come back to it through the delegate
 * interfaces it inherits. The loaded products, the paging position, the filter term and the sort
 * data are members of this one object, so paging and refiltering work on shared state.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Browse/KVTSortData.h"
#include "Browse/SortFilterDelegate.h"
#include "Platform/UI/CollectionView.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/WebView.h"
#include "SharedSources/Features/ProductGrid/Grid/GridHeaderView.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewCell.h"
#include "Shell/RootViewController.h"

// Forward declarations are enough here because the header only names these types inside
// shared_ptr. Code that looks inside a layout, grid or product has to include the full model
// header itself.
class KVTPageLayout;
class KVTProductGrid;
class KVTProducts;

// The one collection view of a product grid.
class ProductCollectionView : public platform::CollectionView {
public:
    using platform::CollectionView::CollectionView;
    // Overridden so that code asking a view for its class name gets this subclass's name even
    // through a base pointer.
    std::string className() const override { return "ProductCollectionView"; }
};

// The product grid of a page layout or a search ("PageLayout"), or the list of
// items recently aired ("SpecialProduct"). It pages through the products as
// the shopper scrolls, at most one request at a time.
class ProductCollectionViewController : public RootViewController,
                                        public platform::CollectionViewDataSource,
                                        public platform::CollectionViewDelegateFlowLayout,
                                        public ProductCollectionViewCellDelegate,
                                        public GridHeaderDelegate,
                                        public SortFilterDelegate,
                                        public platform::PopoverControllerDelegate,
                                        public platform::WebViewDelegate {
public:
    // With the metrics flag it sends a page view with the layout's taxonomy
    // name, the term and the view style "Grid" at creation.
    static std::shared_ptr<ProductCollectionViewController> initWithModel(std::shared_ptr<KVTPageLayout> model,
                                                                          bool isSearch, const std::string& filterTerm,
                                                                          bool fireCoremetrics);
    // There is no metrics flag or filter term here, so unlike with initWithModel the caller cannot
    // ask for a page view at creation.
    static std::shared_ptr<ProductCollectionViewController> initWithSpecialProduct(std::shared_ptr<KVTProductGrid> grid,
                                                                                   bool isSearch);
    ~ProductCollectionViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillTransitionToSize(platform::Size size);
    void handleRotation();

    // Set-up.
    void setupForPageLayout();
    void setupForSpecialProduct();
    void setupData();
    void setupRefinementView();
    void setupBanner();
    void setupNoResultsView();
    void addSeperator(double y);
    void setupCollectionView(double top);

    // Data.
    std::shared_ptr<KVTProducts> getProduct(long index) const;
    // The total is 64 bits wide while item indexes are long, which is 32 bits on some platforms.
    // Widen the index rather than narrowing the total when comparing the two.
    std::int64_t getTotalProductCount() const;
    bool isResoultion3X() const;

    // Paging.
    bool isMoreProductsToFetch(long index) const;
    // This one may change the paging state, while isMoreProductsToFetch is const and can be asked
    // without starting anything.
    void fetchMoreProducts(long index);
    // The outcome comes as two values, a grid pointer that can be null by its type and a separate
    // flag. Callers have to pass both, as the pointer does not stand in for the flag.
    void reloadForMoreData(const std::shared_ptr<KVTProductGrid>& grid, bool answered);

    // Collection view.
    long numberOfItems(platform::CollectionView&, long section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::shared_ptr<platform::View> viewForSupplementaryElement(platform::CollectionView&, const std::string& kind,
                                                                const platform::IndexPath&) override;
    std::optional<platform::Size> sizeForItem(platform::CollectionView&, const platform::IndexPath&) override;
    std::optional<platform::Size> referenceSizeForHeader(platform::CollectionView&, long section) override;
    void willDisplayCell(platform::CollectionView&, platform::CollectionViewCell&, const platform::IndexPath&) override;
    void didSelectItem(platform::CollectionView&, const platform::IndexPath&) override;
    // The cell size for a view of the given size.
    static platform::Size cellSize(platform::Size viewSize);

    // Banner block.
    void webViewDidFinishLoad(platform::WebView&) override;
    void didFailLoadWithError(platform::WebView&, const platform::WebError&) override;
    bool shouldStartLoadWithRequest(platform::WebView&, const platform::URLRequest&, platform::NavigationType) override;
    // Being static it has no controller to work on, and what it returns is a request. The caller
    // still has to give that request to a web view for a page to load.
    static platform::HTTPRequest loadURL(const std::string& address);

    // Favorites.
    void btnFavoriteTapped(platform::Control& sender) override;

    // Sort and filter.
    void btnSortFilterTapped(const std::shared_ptr<platform::BarButtonItem>& sender) override;
    void didCancelFilter() override;
    // One of the two answers from the sort and filter panel. It carries the complete sort data and
    // term by reference, so anything needed after the call must be copied.
    void didApplyFilter(const KVTSortData& sortData, const std::string& filterTerm) override;
    // A tap outside the open panel.
    void popoverControllerDidDismissPopover(platform::PopoverController&) override;
    void popoverPresentationControllerDidDismissPopover();
    // The sort is optional while the term is a plain string: an absent sort and an empty one are
    // different arguments, but an absent term can only be given as "".
    void fetchForSortFilter(const std::optional<std::string>& sort, const std::string& filterTerm);
    void fetchForSearch(const std::optional<std::string>& sort, const std::string& filterTerm);
    void animateUIImageView(const std::shared_ptr<platform::ImageView>& view, const std::string& imageName,
                            double seconds);
    // The department the panel's filters apply within (see btnSortFilterTapped).
    std::optional<std::string> selectedDepartmentId() const;

    // State, for the screen's owner and tests.
    std::shared_ptr<KVTPageLayout> pageLayout() const { return pageLayout_; }
    // The shared pointers returned here and below are joint owners of live objects, not snapshots.
    // A holder sees later changes and keeps the object alive after the controller has let go of
    // it.
    std::shared_ptr<KVTProductGrid> productGrid() const { return productGrid_; }
    bool isSearch() const { return isSearch_; }
    bool isFetching() const { return isFetching_; }
    const std::string& filterTerm() const { return filterTerm_; }
    const std::string& apiType() const { return apiType_; }
    const std::string& nextSkip() const { return nextSkip_; }
    const std::string& nextTake() const { return nextTake_; }
    long noToFetch() const { return noToFetch_; }
    double bannerHeight() const { return bannerHeight_; }
    const KVTSortData& kvtSortData() const { return kvtSortData_; }
    // A reference to the live list. It ends with the controller, and iterators into it can become
    // invalid when products are added, so take a copy before doing anything that might load
    // another page.
    const std::vector<std::shared_ptr<KVTProducts>>& dataObjects() const { return dataObjects_; }
    std::shared_ptr<ProductCollectionView> productCollectionView() const { return productCollectionView_; }
    std::shared_ptr<GridHeaderView> sectionHeaderView() const { return sectionHeaderView_; }
    std::shared_ptr<NoResultsHeaderView> noResultsView() const { return noResultsView_; }
    std::shared_ptr<platform::WebView> bannerWebView() const { return bannerWebView_; }
    std::shared_ptr<platform::ViewController> sortFilterViewController() const { return sortFilterViewController_; }
    std::shared_ptr<platform::PopoverController> sortFilterPopover() const { return sortFilterPopover_; }

    std::string className() const override { return "ProductCollectionViewController"; }

private:
    void pageSetUp();
    // The follow-up work is passed in as a function, so that it can be tied to the panel's
    // dismissal instead of simply being written after the call.
    void dismissSortFilter(const std::function<void()>& then);
    void takeRefetchedPage(const std::shared_ptr<KVTPageLayout>& page, bool answered);
    // Takes a product id rather than an index, so the caller need not know where in the list the
    // product stands.
    void refreshFavoriteMarks(const std::string& productId);

    bool isFetching_ = false;
    bool isSearch_ = false;
    KVTSortData kvtSortData_;
    std::shared_ptr<ProductCollectionView> productCollectionView_;
    std::shared_ptr<platform::ViewController> sortFilterViewController_;
    std::shared_ptr<platform::PopoverController> sortFilterPopover_;
    // Owned strongly here, while a web view takes its delegate as a weak pointer. The two
    // therefore do not keep each other alive.
    std::shared_ptr<platform::WebView> bannerWebView_;
    std::shared_ptr<GridHeaderView> sectionHeaderView_;
    std::shared_ptr<NoResultsHeaderView> noResultsView_;
    std::shared_ptr<platform::View> separator_;
    std::shared_ptr<KVTPageLayout> pageLayout_;
    std::shared_ptr<KVTProductGrid> productGrid_;
    std::vector<std::shared_ptr<KVTProducts>> dataObjects_;
    // Paging positions are held as text and start at "0", so they read as numbers before any page
    // has arrived. Convert them before comparing: as text "108" sorts before "36".
    std::string nextSkip_ = "0", nextTake_ = "0";
    std::string apiType_;
    std::string filterTerm_;
    long noToFetch_ = 36;
    double bannerHeight_ = 0;
};
