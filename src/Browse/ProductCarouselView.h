#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/View.h"

class KVTCells;

// The horizontal carousel widgets: a header in the page's colour over a
// scrolling strip of product cards.
class ProductCarouselView : public platform::View,
                            public platform::ScrollViewDelegate,
                            public platform::GestureRecognizerDelegate {
public:
    using platform::View::View;

    void setNav(std::optional<std::string> nav) { nav_ = std::move(nav); }
    void setHeader(std::optional<std::string> header) { header_ = std::move(header); }
    void setTheme(std::optional<std::string> theme) { theme_ = std::move(theme); }
    void setCarouselType(std::optional<std::string> type) { carouselType_ = std::move(type); }
    // Lays the view out anew from the cell's widget.
    void setCellsData(std::shared_ptr<KVTCells> cell);

    const std::optional<std::string>& nav() const { return nav_; }
    const std::optional<std::string>& header() const { return header_; }
    const std::optional<std::string>& theme() const { return theme_; }
    const std::optional<std::string>& carouselType() const { return carouselType_; }
    const std::shared_ptr<KVTCells>& cellsData() const { return cellsData_; }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
    std::string className() const override { return "ProductCarouselView"; }

private:
    void layoutProductCarousel();

    std::optional<std::string> nav_, header_, theme_, carouselType_;
    std::shared_ptr<KVTCells> cellsData_;
    std::shared_ptr<platform::View> headerButton_;
    std::shared_ptr<platform::ScrollView> scrollView_;
};
