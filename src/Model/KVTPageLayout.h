#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "Model/KVTCategory.h"
#include "Model/KVTModelObject.h"
#include "Model/KVTProductGrid.h"
#include "Model/KVTWidget.h"

// One cell of a page: its size in grid units and the widget it shows.
class KVTCells : public KVTModel<KVTCells> {
public:
    double height = 0;
    std::shared_ptr<KVTWidget> widget;
    std::optional<std::string> size;
    bool isFluid = false;
    std::optional<std::string> label; // "AboveGridPromo" marks the banner above a product grid
    std::optional<std::string> type;  // the cell's own type, not its widget's
    double width = 0;
    std::optional<std::string> name;

    static const KVTFieldTable<KVTCells>& fields() {
        static const KVTFieldTable<KVTCells> table{
            numberField("Height", &KVTCells::height),
            objectField("Widget", &KVTCells::widget),
            textField("Size", &KVTCells::size),
            flagField("IsFluid", &KVTCells::isFluid),
            textField("Label", &KVTCells::label),
            textField("Type", &KVTCells::type),
            numberField("Width", &KVTCells::width),
            textField("Name", &KVTCells::name),
        };
        return table;
    }
};

class KVTLayout : public KVTModel<KVTLayout> {
public:
    std::optional<std::string> previewDate;
    std::optional<std::string> taxonomyName; // the page's display name
    double briefNumber = 0;
    std::optional<std::string> applicationId;
    double gridWidth = 0; // columns of the page's grid
    std::optional<std::string> pageTheme;
    std::optional<std::string> layoutIdentifier; // "DefaultGrid" marks a product-grid page
    KVTList<std::shared_ptr<KVTCells>> cells;

    static const KVTFieldTable<KVTLayout>& fields() {
        static const KVTFieldTable<KVTLayout> table{
            textField("PreviewDate", &KVTLayout::previewDate),
            textField("TaxonomyName", &KVTLayout::taxonomyName),
            numberField("BriefNumber", &KVTLayout::briefNumber),
            textField("ApplicationId", &KVTLayout::applicationId),
            numberField("GridWidth", &KVTLayout::gridWidth),
            textField("PageTheme", &KVTLayout::pageTheme),
            textField("Id", &KVTLayout::layoutIdentifier),
            listField("Cells", &KVTLayout::cells),
        };
        return table;
    }
};

// One page as the server composes it.
class KVTPageLayout : public KVTModel<KVTPageLayout> {
public:
    std::shared_ptr<KVTLayout> layout;
    KVTList<std::shared_ptr<KVTCategory>> categoryChain; // top of the shop down to this page
    // Set by the fetch that loaded the page; not part of the answer.
    std::optional<std::string> term;       // page id ("id:" written "id.") or search term
    std::optional<std::string> screenName; // the layout's taxonomy name
    std::optional<std::string> screenType;

    // True when the new page differs from the shown one in its layout id, its
    // number of cells, a cell's widget type or a web block's address. A widget
    // without a type never counts as unchanged.
    static bool comparePageLayouts(const std::shared_ptr<KVTPageLayout>& shown,
                                   const std::shared_ptr<KVTPageLayout>& newPageLayout);

    // ---- Loading (KVTPageLayout+Fetch.cpp) ---------------------------------
    // Every block runs once on the main run loop with a model that is never
    // null (empty when the request failed) and whether a real answer arrived.
    using Block = std::function<void(std::shared_ptr<KVTPageLayout> pageLayout, bool answered)>;
    using GridBlock = std::function<void(std::shared_ptr<KVTProductGrid> productGrid, bool answered)>;

    // The first page of a page or grid; "id:" in the page id is written "id.",
    // an empty sort is "default_Sort". The page comes with term, screenName
    // and screenType set.
    static void fetchPageLayout(const std::string& pageId, const std::optional<std::string>& sort,
                                bool isViewEqualAll, Block block);
    static void fetchHome(Block block);
    // True when the home page as fetched now differs from the shown one; a
    // refetch that brings no answer is no change.
    static void hasHomeChanged(std::shared_ptr<KVTPageLayout> shown, std::function<void(bool changed)> block);
    static void fetchSearchGrid(const std::string& searchTerm, const std::string& filterTerm,
                                const std::optional<std::string>& sort, Block block);
    // "Grid", or by the depth of the category chain "Storefront", "Department",
    // "Category", "SubCategory", else "ProductCollection".
    static std::string getScreenType(const KVTPageLayout& pageLayout);
    static void fetchItemsRecentlyAired(GridBlock block);
    static void fetchSpecialProduct(const std::string& listName, const std::string& nextSkip,
                                    const std::string& nextTake, const std::string& sort, GridBlock block);

    // The next page of this page's grid. A take of "0" means there is none:
    // nothing is sent and the block is not called.
    void fetchMoreProducts(const std::string& nextSkip, const std::string& nextTake, const std::string& sort,
                           bool isSearch, const std::string& filterTerm, GridBlock block) const;
    void fetchMoreSearchProducts(const std::string& nextSkip, const std::string& nextTake, const std::string& sort,
                                 GridBlock block) const;

    // ---- The page's widgets and its grid (types compared ignoring case) ---
    std::shared_ptr<KVTWidget> getWidget(std::string_view type) const;
    std::shared_ptr<KVTWidget> getProductWidget() const;
    std::shared_ptr<KVTWidget> getSearchRedirectWidget() const;
    bool isSearchGrid() const;
    // Some cell's own type (not its widget's) is this one.
    bool isWidgetType(std::string_view type) const;
    // The first web block, when its cell is the promotion above the grid.
    std::shared_ptr<KVTWidget> getBannerWidget() const;
    std::shared_ptr<KVTWidget> getBannerWidget(std::string_view type) const;
    const KVTList<std::shared_ptr<KVTProducts>>& getProducts() const; // absent without a grid
    std::size_t getProductCount() const;
    std::optional<std::string> getSort() const; // "default_Sort" without a grid
    std::string getNextTake() const;            // "0" without a grid: no next page
    std::string getNextSkip() const;
    std::int64_t getTotalProductCount() const;
    std::shared_ptr<KVTListOfFilters> getFilters() const;
    std::shared_ptr<KVTProducts> getProduct(long index) const;

    static const KVTFieldTable<KVTPageLayout>& fields() {
        static const KVTFieldTable<KVTPageLayout> table{
            objectField("Layout", &KVTPageLayout::layout),
            listField("CategoryChain", &KVTPageLayout::categoryChain),
        };
        return table;
    }
};
