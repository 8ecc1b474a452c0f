#pragma once

// The browse server's suggestion feed read from its XML tree:
// SearchResponse > SuggestiveSearchItems > SuggestiveSearchItem (one element
// or several), each with Name, Type and ImageUrl texts.

#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"

namespace suggestionfeed {

struct Item {
    std::string name;
    std::string type; // "C" a term, "P" a product
    std::optional<std::string> imageUrl;
};

// The items in feed order (entries that are not elements are skipped);
// nullopt when the answer holds no item list.
std::optional<std::vector<Item>> itemsOf(const platform::Value& answer);

} // namespace suggestionfeed
