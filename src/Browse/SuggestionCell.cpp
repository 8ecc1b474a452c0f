/*
 * Builds and fills suggestion rows, where one cell layout serves both plain search terms and
 * products. dequeue puts the views for both kinds into each new cell and tags them, and the other
 * functions find them again by tag. showTerm and showProduct write content but leave visibility
 * alone, so a caller also needs showKind to bring out the right views.
 */
#include "Browse/SuggestionCell.h"

#include "Foundation/Helpers.h"
#include "Foundation/KVTImageView.h"
#include "Foundation/URLEscaping.h"

using platform::Rect;

namespace suggestioncell {

namespace {

// Null when no view has the tag or the view is of another type, which is why the callers test the
// result.
template <class T>
std::shared_ptr<T> tagged(platform::TableViewCell& cell, long tag) {
    return std::dynamic_pointer_cast<T>(cell.contentView()->viewWithTag(tag));
}

} // namespace

std::shared_ptr<platform::TableViewCell> dequeue(platform::TableView& table, const std::string& identifier,
                                                 platform::TableViewCell::Style style) {
    // A reused cell already holds its three views; adding them again would stack duplicates under
    // the same tags.
    if (auto cell = table.dequeueReusableCell(identifier)) return cell;
    const double width = table.bounds().width;
    auto cell = std::make_shared<platform::TableViewCell>(style, identifier);
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::Gray);
    auto term = std::make_shared<platform::Label>(Rect{10, 0, width - 10, kTermRowHeight});
    term->setTag(kTermLabelTag);
    // The picture ends at 79, so the text starts 14 to the right of it. In a table 320 wide the
    // label is 217 wide, with 10 left at the edge.
    auto product = std::make_shared<platform::Label>(Rect{93, 4, width - 93 - 10, 75});
    product->setTag(kProductLabelTag);
    product->setNumberOfLines(3);
    auto image = std::make_shared<KVTImageView>(Rect{4, 4, 75, 75});
    image->setTag(kProductImageTag);
    cell->contentView()->addSubview(term);
    cell->contentView()->addSubview(product);
    cell->contentView()->addSubview(image);
    return cell;
}

void showKind(platform::TableViewCell& cell, bool isTerm) {
    // All three views are set on each call, as a reused cell may last have shown the other kind.
    if (auto term = tagged<platform::View>(cell, kTermLabelTag)) term->setHidden(!isTerm);
    if (auto product = tagged<platform::View>(cell, kProductLabelTag)) product->setHidden(isTerm);
    if (auto image = tagged<platform::View>(cell, kProductImageTag)) image->setHidden(isTerm);
}

void showTerm(platform::TableViewCell& cell, const std::string& text) {
    if (auto term = tagged<platform::Label>(cell, kTermLabelTag)) term->setText(text);
}

void showProduct(platform::TableViewCell& cell, const std::string& text, const std::optional<std::string>& imageUrl) {
    if (auto product = tagged<platform::Label>(cell, kProductLabelTag))
        product->setText(Helpers::decodeSpecialCharacters(text));
    if (auto image = tagged<KVTImageView>(cell, kProductImageTag)) {
        const std::string url = Helpers::imageWithUrl(imageUrl, "pd150");
        // An empty address is passed on as no address, and the call is made either way, so the
        // image view is told about each new product.
        image->setImageWithUrl(url.empty() ? std::nullopt : std::optional<std::string>(url));
    }
}

std::shared_ptr<platform::Label> headerLabel(double width, const std::string& text) {
    auto label = std::make_shared<platform::Label>(Rect{0, 0, width, kHeaderHeight});
    label->setText(text);
    // Dividing by 255.0 keeps the fraction, about 0.79; whole-number division would give 0, which
    // is black.
    label->setBackgroundColor(platform::Color::rgba(202 / 255.0, 202 / 255.0, 202 / 255.0));
    label->setTextColor(platform::Color::black());
    label->setTextAlignment(platform::TextAlignment::Left);
    label->setFont(platform::Font::boldSystemFont(18));
    return label;
}

std::string searchableTerm(const std::string& displayText) {
    // The ampersand is replaced first, while it is still in the text: "Bath & Body" becomes "Bath
    // and Body" before special characters are removed.
    return Helpers::removeSpecialCharacters(urltext::replaceAll(displayText, "&", "and"));
}

} // namespace suggestioncell
