/*
 * Gives both carousel views one layout: a header label above a scroll strip with product names
 * side by side. setCellsData clears the view, stores the cell and then lays out. That order
 * matters, because the layout step only adds views and would stack a second header and strip on
 * the first.
 */
#include "Browse/BrowseText.h"
#include "Browse/ProductCarouselView.h"
#include "Browse/VerticleCarouselView.h"
#include "Model/KVTPageLayout.h"

namespace {

// Header and one line per product until the carousels draw their cards.
std::shared_ptr<platform::ScrollView> placeholderStrip(platform::View& owner, const std::optional<std::string>& header,
                                                       const std::shared_ptr<KVTCells>& cell) {
    auto title = std::make_shared<platform::Label>(platform::Rect{0, 0, owner.bounds().width, 40});
    title->setText(browsetext::upper(header.value_or("")));
    owner.addSubview(title);
    // The strip starts one unit below the 40-high label. The max keeps its height from going
    // negative: an owner 30 high gives 0, not -11.
    auto strip = std::make_shared<platform::ScrollView>(
        platform::Rect{0, 41, owner.bounds().width, std::max(0.0, owner.bounds().height - 41)});
    owner.addSubview(strip);
    if (cell && cell->widget) {
        double x = 0;
        for (const auto& product : cell->widget->products) {
            auto name = std::make_shared<platform::Label>(platform::Rect{x, 0, 200, 40});
            // A null product still takes its 200-wide slot, so the third product sits at x = 400
            // either way.
            name->setText(product ? product->topLine.value_or("") : "");
            strip->addSubview(name);
            x += 200;
        }
    }
    return strip;
}

} // namespace

void ProductCarouselView::setCellsData(std::shared_ptr<KVTCells> cell) {
    // Loops over a copy, since removing a view changes the list being walked.
    for (auto& sub : std::vector<std::shared_ptr<platform::View>>(subviews())) sub->removeFromSuperview();
    cellsData_ = std::move(cell);
    layoutProductCarousel();
}

void ProductCarouselView::layoutProductCarousel() { scrollView_ = placeholderStrip(*this, header_, cellsData_); }

void VerticleCarouselView::setCellsData(std::shared_ptr<KVTCells> cell) {
    for (auto& sub : std::vector<std::shared_ptr<platform::View>>(subviews())) sub->removeFromSuperview();
    cellsData_ = std::move(cell);
    layoutProductCarousel();
}

void VerticleCarouselView::layoutProductCarousel() { scrollView_ = placeholderStrip(*this, header_, cellsData_); }
