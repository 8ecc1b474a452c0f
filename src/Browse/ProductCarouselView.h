#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Browse/ProductCardView.h"
#include "Foundation/KVTImageView.h"
#include "Platform/UI/View.h"

class KVTCells;

// The horizontal carousel widgets ("ProductCardCarouselPrice", "...Rating",
// "...TagLine"): a header in the page's colour over a scrolling strip of
// product cards. Every setCellsData builds the view anew for the current
// device and orientation.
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
    std::shared_ptr<platform::Button> headerButton() const { return headerButton_; }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }

    // 1 to 3 lines for a top line on the tablet; a one-line text is sized to
    // fit and centred on the image, a text of two widths or more grows 25 points.
    int lineCountForLabeliPad(platform::Label& label) const;
    // 1 or 2 lines on the phone; the label keeps its frame.
    static int lineCountForLabel(const platform::Label& label);

    void productTapped(platform::GestureRecognizer& recognizer);
    void titleTapped();
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
    std::string className() const override { return "ProductCarouselView"; }

private:
    using Geometry = CardGeometry;
    void layoutProductCarousel();
    void buildCards(Geometry geometry);
    void addPriceLabel(Geometry geometry, platform::View& card, platform::Rect slot);
    void stoppedScrolling() {}

    std::optional<std::string> nav_, header_, theme_, carouselType_;
    std::shared_ptr<KVTCells> cellsData_;
    // Scratch of the card being built.
    std::shared_ptr<KVTImageView> imageView_;
    std::optional<std::string> tagLine_, topLine_, tier1Price_, tier2Price_;
    std::shared_ptr<platform::Label> tagLineLabel_, topLineLabel_, tier1Label_;
    std::shared_ptr<platform::Button> headerButton_;
    std::shared_ptr<platform::ScrollView> scrollView_;
};
