/*
 * Keeps the title and the value of the chosen sort in step by looking one up from the other in a
 * single ordered table.
 */
#include "Browse/KVTSortData.h"

#include <utility>

namespace {

// The pointers lead into d, so the pairs must not outlive it.
std::vector<std::pair<const std::string*, const std::string*>> pairs(const KVTSortData& d) {
    return {{&d.sBestSellingTitle, &d.sBestSellingValue}, {&d.sCustomerRatingTitle, &d.sCustomerRatingValue},
            {&d.sFeaturedTitle, &d.sFeaturedValue},       {&d.sNewestTitle, &d.sNewestValue},
            {&d.sPriceHTitle, &d.sPriceHValue},           {&d.sPriceLTitle, &d.sPriceLValue}};
}

} // namespace

void KVTSortData::setSelectedSortWithValue(const std::optional<std::string>& value) {
    sSelectedValue = value;
    sSelectedTitle = titleFromValue(value);
}

// The title is kept as given even when the table lacks it; its value is then "default_Sort".
// "Newest" selects "new_arrivals".
void KVTSortData::setSelectedSortWithTitle(const std::optional<std::string>& title) {
    sSelectedTitle = title;
    sSelectedValue = valueFromTitle(title);
}

std::string KVTSortData::titleFromValue(const std::optional<std::string>& value) const {
    if (value)
        for (const auto& [title, v] : pairs(*this))
            if (*v == *value) return *title;
    return "Featured";
}

std::string KVTSortData::valueFromTitle(const std::optional<std::string>& title) const {
    if (title)
        for (const auto& [t, value] : pairs(*this))
            if (*t == *title) return *value;
    return "default_Sort";
}

std::vector<std::string> KVTSortData::arrayofAvailableSort() const {
    std::vector<std::string> titles;
    // Copies the texts, so the list stays valid after this object is gone.
    for (const auto& [title, value] : pairs(*this)) titles.push_back(*title);
    return titles;
}
