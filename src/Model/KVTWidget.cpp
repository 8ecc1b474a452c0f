/*
 * Fills a widget in two steps: its type is read first, then the branch for that type reads its own
 * set of keys. A key outside the chosen branch is skipped even when the dictionary has it, so a
 * row in the field table alone doesn't get a value read.
 */
#include "Model/KVTWidget.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// These types share one set of keys. The count is written out, so it has to grow with the list.
constexpr std::array<std::string_view, 8> kBreadBoxAndCarouselTypes{
    "BreadBox",
    "ProductCardCarouselPrice",
    "ProductCardCarouselTagLine",
    "ProductCardCarouselRating",
    "ProductCardCarouselRatingVert",
    "ProductCardCarouselPromoBadgeVert",
    "ProductCardCarouselTagLineVert",
    "ProductCardCarouselPriceVert",
};

} // namespace

KVTWidget& KVTWidget::initWithDictionary(const platform::Value& dict) {
    if (!dict.isDictionary()) return *this;
    // Must come before kind is set, as kind is a view into type; no branch below reads "Type"
    // again, so the view holds.
    readKeys(dict, {"Type"});
    // Types are matched exactly, with case; an unknown or missing type takes the last row.
    const std::string_view kind = type ? std::string_view(*type) : std::string_view();
    const bool typed = type.has_value();
    if (typed && std::find(kBreadBoxAndCarouselTypes.begin(), kBreadBoxAndCarouselTypes.end(), kind) !=
                     kBreadBoxAndCarouselTypes.end()) {
        readKeys(dict, {"Name", "Title", "ShopAll", "FeaturedLinks", "Departments", "BrandGroups", "ShopByLinks",
                        "Products"});
    } else if (typed && kind == "Grid") {
        readKeys(dict, {"NextTake", "NextSkip", "Sort", "TotalProductCount"});
        listOfFilters = kvtmodel::buildNested<KVTListOfFilters>(dict);
        readKeys(dict, {"Products"});
    } else if (typed && kind == "BlankHtml") {
        readKeys(dict, {"Name", "Link"});
    } else if (typed && kind == "SearchRedirect") {
        readKeys(dict, {"RedirectUrl", "RedirectId", "RedirectKey", "RedirectType"});
    } else {
        readKeys(dict, {"Name", "Title", "ShopAll", "Products"});
    }
    return *this;
}
