/*
 * Loads pages and product grids from the server and answers questions about a loaded page. The
 * static fetches build a URL, hand it with the caller's block to kvtfetch::fetchModel and, for a
 * page, add a settingTerm step that records the term. Paging reads that stored term, so it needs a
 * page that came from fetchPageLayout or fetchSearchGrid. The grid getters look the grid widget up
 * afresh among the cells and fall back to a fixed value when the page has none.
 */
#include <cctype>

#include "Model/KVTFetch.h"
#include "Model/KVTFetchURLs.h"
#include "Model/KVTPageLayout.h"
#include "Platform/Core/Console.h"

namespace {

// Absent text equals no name, not even an empty one. The casts to unsigned char are needed because
// std::tolower is undefined for negative char values, which bytes above 127 can be.
bool equalsIgnoringCase(const std::optional<std::string>& text, std::string_view name) {
    if (!text || text->size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>((*text)[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Gives a reference in both cases, so a page without a layout loops zero times and no list is
// copied. The empty list is static because the reference outlives the call.
const KVTList<std::shared_ptr<KVTCells>>& cellsOf(const KVTPageLayout& page) {
    static const KVTList<std::shared_ptr<KVTCells>> none;
    return page.layout ? page.layout->cells : none;
}

// The fields a fetch sets on the page it built, beside the answer.
std::function<void(KVTPageLayout&)> settingTerm(std::string term) {
    // The lambda owns its copy of the term, since it can run after the fetching call has returned.
    return [term = std::move(term)](KVTPageLayout& page) {
        page.term = term;
        page.screenName = page.layout ? page.layout->taxonomyName : std::nullopt;
        page.screenType = KVTPageLayout::getScreenType(page);
    };
}

} // namespace

// ---- Class operations ------------------------------------------------------

void KVTPageLayout::fetchPageLayout(const std::string& pageId, const std::optional<std::string>& sort,
                                    bool isViewEqualAll, Block block) {
    // The converted id goes into both the URL and the page's term, so later paging asks for the
    // page under the same spelling.
    std::string term = kvtfetch::convertedPageId(pageId);
    kvtfetch::fetchModel<KVTPageLayout>(kvtfetch::pageLayoutURL(term, sort, isViewEqualAll), std::move(block),
                                        settingTerm(term));
}

void KVTPageLayout::fetchHome(Block block) { fetchPageLayout("Home", "default_Sort", false, std::move(block)); }

void KVTPageLayout::hasHomeChanged(std::shared_ptr<KVTPageLayout> shown, std::function<void(bool changed)> block) {
    fetchHome([shown = std::move(shown), block = std::move(block)](std::shared_ptr<KVTPageLayout> fresh,
                                                                     bool answered) {
        // A failed request delivers an empty page, which would compare as different; testing
        // answered first keeps that from counting as a change.
        if (block) block(answered && comparePageLayouts(shown, fresh));
    });
}

void KVTPageLayout::fetchSearchGrid(const std::string& searchTerm, const std::string& filterTerm,
                                    const std::optional<std::string>& sort, Block block) {
    auto url = kvtfetch::searchGridURL(searchTerm, filterTerm, sort);
    // The URL can be absent, so it is tested before logging; fetchModel is called either way and
    // gets the block.
    if (url) platform::Console::log("url " + *url);
    kvtfetch::fetchModel<KVTPageLayout>(url, std::move(block), settingTerm(searchTerm));
}

std::string KVTPageLayout::getScreenType(const KVTPageLayout& pageLayout) {
    // Goes before the chain test: a DefaultGrid page with a chain of two is "Grid", not
    // "Department". This match is case-sensitive, unlike the widget lookups.
    if (pageLayout.layout && pageLayout.layout->layoutIdentifier == "DefaultGrid") return "Grid";
    switch (pageLayout.categoryChain.size()) {
    case 1: return "Storefront";
    case 2: return "Department";
    case 3: return "Category";
    case 4: return "SubCategory";
    // Reached by an empty chain as well as by one of five or more.
    default: return "ProductCollection";
    }
}

void KVTPageLayout::fetchItemsRecentlyAired(GridBlock block) {
    fetchSpecialProduct("recentlyonair", "0", "24", "default_Sort", std::move(block));
}

void KVTPageLayout::fetchSpecialProduct(const std::string& listName, const std::string& nextSkip,
                                        const std::string& nextTake, const std::string& sort, GridBlock block) {
    kvtfetch::fetchModel<KVTProductGrid>(kvtfetch::specialProductURL(listName, nextSkip, nextTake, sort),
                                         std::move(block));
}

// ---- Paging ------------------------------------------------------------------

void KVTPageLayout::fetchMoreProducts(const std::string& nextSkip, const std::string& nextTake,
                                      const std::string& sort, bool isSearch, const std::string& filterTerm,
                                      GridBlock block) const {
    // getNextTake gives this same text for a page without a grid, so its result can be passed in
    // directly.
    if (nextTake == "0") return;
    kvtfetch::fetchModel<KVTProductGrid>(
        kvtfetch::moreProductsURL(term.value_or(""), nextSkip, nextTake, sort, isSearch, filterTerm),
        std::move(block));
}

void KVTPageLayout::fetchMoreSearchProducts(const std::string& nextSkip, const std::string& nextTake,
                                            const std::string& sort, GridBlock block) const {
    if (nextTake == "0") return;
    kvtfetch::fetchModel<KVTProductGrid>(
        kvtfetch::moreSearchProductsURL(term.value_or(""), nextSkip, nextTake, sort), std::move(block));
}

// ---- Widgets and the grid ----------------------------------------------------

std::shared_ptr<KVTWidget> KVTPageLayout::getWidget(std::string_view type) const {
    // The first match in cell order wins.
    for (const auto& cell : cellsOf(*this))
        if (cell && cell->widget && equalsIgnoringCase(cell->widget->type, type)) return cell->widget;
    return nullptr;
}

std::shared_ptr<KVTWidget> KVTPageLayout::getProductWidget() const { return getWidget("Grid"); }

std::shared_ptr<KVTWidget> KVTPageLayout::getSearchRedirectWidget() const { return getWidget("SearchRedirect"); }

bool KVTPageLayout::isSearchGrid() const { return getProductWidget() != nullptr; }

bool KVTPageLayout::isWidgetType(std::string_view type) const {
    for (const auto& cell : cellsOf(*this))
        if (cell && equalsIgnoringCase(cell->type, type)) return true;
    return false;
}

std::shared_ptr<KVTWidget> KVTPageLayout::getBannerWidget() const { return getBannerWidget("BlankHtml"); }

std::shared_ptr<KVTWidget> KVTPageLayout::getBannerWidget(std::string_view type) const {
    // Only the first such block can be the banner.
    for (const auto& cell : cellsOf(*this)) {
        if (!cell || !cell->widget || !equalsIgnoringCase(cell->widget->type, type)) continue;
        // The first matching widget decides: with two BlankHtml cells of which only the second is
        // labelled AboveGridPromo, the result is null.
        return equalsIgnoringCase(cell->label, "AboveGridPromo") ? cell->widget : nullptr;
    }
    return nullptr;
}

const KVTList<std::shared_ptr<KVTProducts>>& KVTPageLayout::getProducts() const {
    static const KVTList<std::shared_ptr<KVTProducts>> none;
    auto grid = getProductWidget();
    // The reference stays valid after the local grid pointer goes, because the cell still owns the
    // widget. It must not be kept beyond the page or a change of its cells.
    return grid ? grid->products : none;
}

std::size_t KVTPageLayout::getProductCount() const { return getProducts().size(); }

std::optional<std::string> KVTPageLayout::getSort() const {
    auto grid = getProductWidget();
    // A grid with no sort of its own gives an absent sort, not the default.
    return grid ? grid->sort : std::optional<std::string>("default_Sort");
}

std::string KVTPageLayout::getNextTake() const {
    auto grid = getProductWidget();
    // wholeNumber comes first so that the text is an integer such as "24" or "0", the form in
    // which the paging calls test for the end.
    return grid ? std::to_string(kvtmodel::wholeNumber(grid->nextTake)) : "0";
}

std::string KVTPageLayout::getNextSkip() const {
    auto grid = getProductWidget();
    return grid ? std::to_string(kvtmodel::wholeNumber(grid->nextSkip)) : "0";
}

std::int64_t KVTPageLayout::getTotalProductCount() const {
    auto grid = getProductWidget();
    return grid ? kvtmodel::wholeNumber64(grid->totalProductCount) : 0;
}

std::shared_ptr<KVTListOfFilters> KVTPageLayout::getFilters() const {
    auto grid = getProductWidget();
    return grid ? grid->listOfFilters : nullptr;
}

std::shared_ptr<KVTProducts> KVTPageLayout::getProduct(long index) const {
    // Tested before the cast, which would turn -1 into the largest std::size_t.
    if (index < 0) return nullptr;
    return getProducts().at(static_cast<std::size_t>(index));
}
