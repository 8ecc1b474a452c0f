#pragma once

#include <string>
#include <string_view>

namespace kvtmodel {

// The scheme fix of links read from answers: text that does not begin with
// "http" gets "https:" in front; in text that does, every "http:" becomes "https:".
std::string preFixURL(std::string_view url);

// An image URL in its https form with every "#RECIPE#" replaced by the recipe.
std::string imageWithUrl(std::string_view url, std::string_view recipe);

} // namespace kvtmodel
