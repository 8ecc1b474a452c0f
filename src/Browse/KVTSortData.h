#pragma once

#include <optional>
#include <string>
#include <vector>

// The sorts a product grid offers: the title a shopper reads beside the value
// the server's grid requests take. Copied by value.
class KVTSortData {
public:
    std::string sBestSellingTitle = "BestSelling";
    std::string sBestSellingValue = "best_sellers";
    std::string sCustomerRatingTitle = "customer-Rating";
    std::string sCustomerRatingValue = "rating_sort";
    std::string sFeaturedTitle = "Featured";
    std::string sFeaturedValue = "default_Sort";
    std::string sNewestTitle = "Newest";
    std::string sNewestValue = "new_arrivals";
    std::string sPriceHTitle = "price-high-to-low";
    std::string sPriceHValue = "priceHighToLow";
    std::string sPriceLTitle = "price-low-to-high";
    std::string sPriceLValue = "priceLowtoHigh";
    // None until a sort is chosen.
    std::optional<std::string> sSelectedTitle;
    std::optional<std::string> sSelectedValue;

    // An unknown value stays selected but reads "Featured".
    void setSelectedSortWithValue(const std::optional<std::string>& value);
    void setSelectedSortWithTitle(const std::optional<std::string>& title);
    // Exact comparison in the table's order; "Featured" / "default_Sort" otherwise.
    std::string titleFromValue(const std::optional<std::string>& value) const;
    std::string valueFromTitle(const std::optional<std::string>& title) const;
    // The six titles in the table's order.
    std::vector<std::string> arrayofAvailableSort() const;
};
