#pragma once

// What the search screen and the older suggestion list share: the suggestion
// cell with its three tagged subviews, the section header label and the term
// a chosen term row searches.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/TableView.h"

namespace suggestioncell {

constexpr long kTermLabelTag = 1;
constexpr long kProductLabelTag = 2;
constexpr long kProductImageTag = 3;
constexpr double kHeaderHeight = 30;
constexpr double kTermRowHeight = 44;
constexpr double kProductRowHeight = 83;

// A reused cell of the identifier, or a new one whose subviews are made once:
// the term label, the product label (up to 3 lines) and the product image.
std::shared_ptr<platform::TableViewCell> dequeue(platform::TableView& table, const std::string& identifier,
                                                 platform::TableViewCell::Style style);
// Shows the term label, or the product label and image, and hides the rest.
void showKind(platform::TableViewCell& cell, bool isTerm);
void showTerm(platform::TableViewCell& cell, const std::string& text);
// The text is decoded from HTML entities; the image loads with "pd150".
void showProduct(platform::TableViewCell& cell, const std::string& text, const std::optional<std::string>& imageUrl);

// A header: grey, black bold 18-point text, left aligned, 30 high.
std::shared_ptr<platform::Label> headerLabel(double width, const std::string& text);

// What a term row searches: "&" written "and", then plain ASCII.
std::string searchableTerm(const std::string& displayText);

} // namespace suggestioncell
