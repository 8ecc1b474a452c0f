#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Controls.h"
#include "Platform/UI/View.h"

class KVTCells;

class VerticleCarouselDelegate {
public:
    virtual ~VerticleCarouselDelegate() = default;
    virtual void loadWebViewPopupForURL(const std::string&) {}
};

// The vertical carousel widgets: one tall product card per page of a paged
// strip, with page dots and "Shop All >".
class VerticleCarouselView : public platform::View,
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
    void setDelegate(std::weak_ptr<VerticleCarouselDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::optional<std::string>& nav() const { return nav_; }
    const std::optional<std::string>& header() const { return header_; }
    const std::optional<std::string>& theme() const { return theme_; }
    const std::optional<std::string>& carouselType() const { return carouselType_; }
    const std::shared_ptr<KVTCells>& cellsData() const { return cellsData_; }
    std::shared_ptr<VerticleCarouselDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
    std::string className() const override { return "VerticleCarouselView"; }

private:
    void layoutProductCarousel();

    std::optional<std::string> nav_, header_, theme_, carouselType_;
    std::shared_ptr<KVTCells> cellsData_;
    std::weak_ptr<VerticleCarouselDelegate> delegate_;
    std::shared_ptr<platform::Label> label_;
    std::shared_ptr<platform::ScrollView> scrollView_;
};
