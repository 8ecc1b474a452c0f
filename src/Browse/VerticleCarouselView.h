#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Browse/ProductCardView.h"
#include "Foundation/KVTImageView.h"
#include "Platform/UI/Controls.h"
#include "Platform/UI/View.h"

class KVTCells;

class VerticleCarouselDelegate {
public:
    virtual ~VerticleCarouselDelegate() = default;
    virtual void loadWebViewPopupForURL(const std::string&) {}
};

// A price struck through: the compared price of a sale.
class StrikethroughLabel : public platform::Label {
public:
    using platform::Label::Label;
    std::string className() const override { return "StrikethroughLabel"; }
};

// The vertical carousel widgets: one tall product card per page of a paged
// strip, page dots under it and "Shop All >". Every setCellsData builds the
// view anew for the current device and orientation.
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
    // The badge of a card: nothing sets it, so no badge is drawn.
    void setFlagName(std::optional<std::string> name) { flagName_ = std::move(name); }

    const std::optional<std::string>& nav() const { return nav_; }
    const std::optional<std::string>& header() const { return header_; }
    const std::optional<std::string>& theme() const { return theme_; }
    const std::optional<std::string>& carouselType() const { return carouselType_; }
    const std::shared_ptr<KVTCells>& cellsData() const { return cellsData_; }
    std::shared_ptr<VerticleCarouselDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<platform::Label> label() const { return label_; }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
    std::shared_ptr<platform::PageControl> pageControl() const { return pageControl_; }
    std::shared_ptr<platform::Button> shopAllButton() const { return shopAllButton_; }
    std::shared_ptr<platform::LayerView> violatorView() const { return violatorView_; }
    int indexOfPage() const { return indexOfPage_; }

    // The badge text of a flag key; "" for a key outside the table.
    static std::string flagName(const std::string& key);
    // The badge's two lines from the text of the key.
    void attributedFlagNameText(const std::string& key);
    // The badge's gradient, first of its layers.
    void colorForFlagName(const std::string& key);

    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
    void shopAllTapped();
    void productTapped(platform::GestureRecognizer& recognizer);
    void shopByBrandTapped() {}
    std::string className() const override { return "VerticleCarouselView"; }

private:
    using Geometry = CardGeometry;
    void layoutProductCarousel();
    void buildCards(Geometry geometry);
    void addPriceLabelsForCarousel(platform::View& card, platform::Rect slot);
    void updateScrollIndicators(unsigned page, bool isMaxedOut);
    void stoppedScrolling() {}
    // The page shown at the strip's offset; 0 while the strip has no width.
    long pageAtOffset() const;

    std::optional<std::string> nav_, header_, theme_, carouselType_;
    std::optional<std::string> flagName_;
    std::shared_ptr<KVTCells> cellsData_;
    std::weak_ptr<VerticleCarouselDelegate> delegate_;
    // Scratch of the card being built.
    std::shared_ptr<KVTImageView> imageView_;
    std::optional<std::string> tagLine_, topLine_, tier1Price_, tier2Price_;
    std::shared_ptr<platform::Label> tagLineLabel_, topLineLabel_, tier1Label_, tier2Label_;
    std::shared_ptr<platform::LayerView> violatorView_;
    std::shared_ptr<platform::Label> label_;
    std::shared_ptr<platform::ScrollView> scrollView_;
    std::shared_ptr<platform::PageControl> pageControl_;
    std::shared_ptr<platform::Button> shopAllButton_;
    std::shared_ptr<platform::ImageView> scrollPrevious_, scrollNext_; // never made: no arrows
    int indexOfPage_ = 0;
};
