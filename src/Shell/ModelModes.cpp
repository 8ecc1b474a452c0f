/*
 * Prints a page or a product as text for the command line, turning each asynchronous fetch into a
 * blocking one by running the main loop until its block has run. Page mode prints the layout and
 * its cells first, then, for a search grid, follows the skip and take values from page to page
 * until the grid ends. Both modes return 2 when the ID is missing, 1 when a fetch fails and 0 on
 * success; page mode also returns 1 when it reaches its page limit.
 */
#include "Shell/ModelModes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "Model/KVTModels.h"
#include "Platform/Core/RunLoop.h"

namespace modelmodes {

namespace {

// Counts the first page, which arrives with the layout, so at most 99 further pages are requested.
constexpr std::size_t kMaxGridPages = 100;

// The pointer belongs to the optional's own string, so use it only while that value lives, as
// within one printf call.
const char* text(const std::optional<std::string>& value) { return value ? value->c_str() : "-"; }

// Runs the main loop until the one block of a fetch has run.
template <class M, class Start>
std::pair<std::shared_ptr<M>, bool> await(Start start) {
    // The block writes to these locals by reference. done is kept apart from answered because a
    // block may run and still report false; if the wait ends before the block has run, the result
    // is a null model and false.
    std::shared_ptr<M> model;
    bool answered = false, done = false;
    start([&](std::shared_ptr<M> m, bool a) {
        model = std::move(m);
        answered = a;
        done = true;
    });
    platform::RunLoop::main().runUntil([&] { return done; }, 60);
    return {model, answered && done};
}

// Joins the two price tiers: "20" and "30" print as "20 (was 30)", and without a second tier the
// first stands alone. The flag's joined text is a temporary that lives until the printf call ends,
// so its pointer holds that long.
void printProduct(std::size_t index, const KVTProducts& p) {
    std::string price = p.pricing ? p.pricing->tier1.value_or("") : "";
    if (p.pricing && p.pricing->tier2) price += " (was " + *p.pricing->tier2 + ")";
    std::printf("  %4zu  %-9s %-40s %s%s%s\n", index, text(p.identity), text(p.topLine), price.c_str(),
                p.flag && p.flag->name ? "  [" : "", p.flag && p.flag->name ? (*p.flag->name + "]").c_str() : "");
}

// Finishes the line its caller began for the cell, so it must end with a newline whichever parts
// are present.
void printWidget(const KVTWidget& w) {
    std::string type = w.type.value_or("(none)");
    std::printf("%s", type.c_str());
    if (w.title) std::printf("  \"%s\"", w.title->c_str());
    if (w.link && w.link->uri) std::printf("  %s", w.link->uri->c_str());
    if (!w.products.empty()) std::printf("  %zu products", w.products.size());
    if (!w.departments.empty()) std::printf("  %zu departments", w.departments.size());
    // The paging values are printed only for a widget that carries a filter list.
    if (w.listOfFilters) std::printf("  next skip %d take %d  total %.0f  sort %s  %zu filter groups",
                                     kvtmodel::wholeNumber(w.nextSkip), kvtmodel::wholeNumber(w.nextTake),
                                     w.totalProductCount, text(w.sort), w.listOfFilters->filters.size());
    if (w.redirectType)
        std::printf("  %s -> %s  %s", w.redirectType->c_str(), text(w.redirectKey), text(w.redirectUrl));
    std::printf("\n");
}

} // namespace

int pageMode(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: kvt-tablet page ID [SORT]\n");
        return 2;
    }
    std::optional<std::string> sort;
    if (args.size() > 1) sort = args[1];
    // Plain variables, not a structured binding: the paging lambdas below capture them.
    auto fetched = await<KVTPageLayout>(
        [&](KVTPageLayout::Block block) { KVTPageLayout::fetchPageLayout(args[0], sort, false, block); });
    std::shared_ptr<KVTPageLayout> page = fetched.first;
    // A model alone is not enough: one that comes with answered false is treated as a failure too.
    bool answered = fetched.second;
    // Only a page goes to standard output: a failure says so on standard error.
    if (!page || !answered) {
        std::fprintf(stderr, "page %s: no page came back\n", args[0].c_str());
        return 1;
    }
    std::printf("page %s  \"%s\"\n", text(page->term), text(page->screenName));
    std::printf("screen type %s", text(page->screenType));
    if (page->layout)
        std::printf("  layout %s  %.0f columns  theme %s", text(page->layout->layoutIdentifier), page->layout->gridWidth,
                    text(page->layout->pageTheme));
    std::printf("\n");
    std::string chain;
    // The separator goes in only once the chain has text, giving "A > B > C" without a leading
    // mark.
    for (const auto& c : page->categoryChain) chain += (chain.empty() ? "" : " > ") + c->name.value_or("");
    if (!chain.empty()) std::printf("category chain %s\n", chain.c_str());

    std::size_t index = 0;
    // A named empty list lets the reference below bind without copying the cells. decltype does
    // not evaluate its operand, so a null layout does no harm here.
    static const decltype(page->layout->cells) kNoCells;
    const auto& cells = page->layout ? page->layout->cells : kNoCells;
    std::printf("%zu cells\n", cells.size());
    for (const auto& cell : cells) {
        if (!cell) continue;
        // Only cells that exist take a number, so the numbering has no gaps but can end below the
        // count printed above.
        std::printf("  [%zu] %.0fx%.0f", index++, cell->width, cell->height);
        if (cell->type) std::printf(" type %s", cell->type->c_str());
        if (cell->label && *cell->label != "null") std::printf(" label %s", cell->label->c_str());
        std::printf("  ");
        if (cell->widget) printWidget(*cell->widget);
        else std::printf("(no widget)\n");
    }
    if (!page->isSearchGrid()) return 0;

    // The grid, page by page, the way the grid screen asks for it.
    std::printf("grid of %lld products\n", static_cast<long long>(page->getTotalProductCount()));
    // shown runs on across pages: if the first page has 24 products, the second starts at number
    // 25.
    std::size_t shown = 0, pageNumber = 1;
    std::printf("page %zu (%zu products)\n", pageNumber, page->getProductCount());
    for (const auto& p : page->getProducts()) printProduct(++shown, *p);
    std::string skip = page->getNextSkip(), take = page->getNextTake();
    // Later requests use the sort the page reports, not the argument given on the command line.
    std::string gridSort = page->getSort().value_or("default_Sort");
    // As the grid screen pages: until the grid's count is shown (compared unsigned, as there).
    const auto total = static_cast<std::uint64_t>(page->getTotalProductCount());
    // A take of "0" means nothing more is offered. With a total of 50 and pages of 24, shown goes
    // 24, 48, 50, so two requests follow the first page. A negative total turns into a huge
    // unsigned number, which leaves the stop to take, an empty page or the page limit.
    while (take != "0" && total > shown) {
        // A server that never stops offering more pages is cut off here.
        if (pageNumber >= kMaxGridPages) {
            std::printf("stopped after %zu pages, %zu products\n", pageNumber, shown);
            return 1;
        }
        auto [grid, gridAnswered] = await<KVTProductGrid>([&](KVTPageLayout::GridBlock block) {
            page->fetchMoreProducts(skip, take, gridSort, false, "", block);
        });
        // What was printed before stays on standard output; only the return value and standard
        // error tell that the listing is incomplete.
        if (!gridAnswered || !grid) {
            std::fprintf(stderr, "page %zu did not come back\n", pageNumber + 1);
            return 1;
        }
        std::printf("page %zu (%zu products)\n", ++pageNumber, grid->products.size());
        for (const auto& p : grid->products) printProduct(++shown, *p);
        // An empty page leaves shown unchanged, so without this stop the loop could go on asking
        // until the page limit.
        if (grid->products.empty()) break;
        // The next position comes from the page just received, not from the number of products
        // shown.
        skip = std::to_string(grid->nextSkip);
        take = std::to_string(grid->nextTake);
    }
    std::printf("end of grid after %zu pages, %zu products\n", pageNumber, shown);
    return 0;
}

int productMode(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: kvt-tablet product ID\n");
        return 2;
    }
    // No later lambda captures these two names, so a structured binding serves here, unlike in
    // pageMode.
    auto [detail, answered] = await<KVTProductDetail>(
        [&](KVTProductDetail::Block block) { KVTProductDetail::getProductDetailsWithPid(args[0], block); });
    if (!answered || !detail) {
        std::fprintf(stderr, "product %s: no detail came back\n", args[0].c_str());
        return 1;
    }
    std::printf("product %s  id %.0f\n", text(detail->itemNumber), detail->internalBaseClassIdentifier);
    std::printf("name %s\nshort name %s\n", text(detail->name), text(detail->shortName));
    std::string categories;
    // Joined in the answer's order, as the category chain is in pageMode; an empty result prints
    // as "-".
    for (const auto& c : detail->categories) categories += (categories.empty() ? "" : " > ") + c->name.value_or("");
    std::printf("categories %s\n", categories.empty() ? "-" : categories.c_str());
    std::printf("%zu images\n", detail->images.size());
    for (const auto& image : detail->images)
        std::printf("  %-12s %s%s\n", text(image->name), text(image->url), image->isDefault ? "  (default)" : "");
    std::printf("%zu videos\n", detail->videos.size());
    for (const auto& video : detail->videos)
        std::printf("  %-18s %-20s %s\n", text(video->videoLabel), text(video->label), text(video->iosUrl));
    std::printf("default video %s\n", text(detail->videoUrl));
    return 0;
}

} // namespace modelmodes
