#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/KVTImageView.h"
#include "Foundation/UIColor+HexString.h"
#include "Model/KVTProducts.h"
#include "Platform/UI/Controls.h"
#include "Platform/UI/View.h"

// The cards' text colour, and a price's while the product is on sale.
inline constexpr const char* kCardTextColor = "2D2926";
inline constexpr const char* kCardSalePriceColor = "C90807";

// How a strip of cards is laid out.
enum class CardGeometry { TabletLandscape, TabletPortrait, Phone };
// The geometry of the device as it is held now: a tablet counts as sideways
// when the device or the status bar is.
CardGeometry currentCardGeometry();

// A line of a card's text.
template <class L = platform::Label>
std::shared_ptr<L> makeCardLabel(platform::Rect frame, const std::optional<std::string>& text, platform::Font font,
                                 platform::TextAlignment alignment, const char* hexColor = kCardTextColor) {
    auto label = std::make_shared<L>(frame);
    label->setText(text.value_or(""));
    label->setFont(std::move(font));
    label->setTextAlignment(alignment);
    label->setTextColor(UIColor::colorFromHexString(hexColor));
    return label;
}

// One product tile of the carousels; it carries the product it shows so a
// tap on it knows what to open.
class ProductCardView : public platform::View, public platform::GestureRecognizerDelegate {
public:
    // Cards are tagged from here on, by their index in the strip.
    static constexpr long kTagBase = 4096;

    using platform::View::View;

    // A clipped card for the strip's product at `index`, its taps going to
    // `onTap` (the delegate decides whether they begin).
    static std::shared_ptr<ProductCardView> make(platform::Rect frame, const std::shared_ptr<KVTProducts>& product,
                                                 long index, std::function<void(platform::GestureRecognizer&)> onTap,
                                                 std::weak_ptr<platform::GestureRecognizerDelegate> delegate);
    // The product's picture fitted into `slot`; none when it has no image link.
    std::shared_ptr<KVTImageView> addImage(platform::Rect slot, bool interactive);
    // The product's stars and its review count "(N)", each left out when zero.
    void addRating(platform::Rect starFrame, platform::Rect countFrame, platform::Font countFont,
                   platform::TextAlignment alignment, platform::Color countColor);

    const std::optional<std::string>& webPID() const { return webPID_; }
    void setWebPID(std::optional<std::string> id) { webPID_ = std::move(id); }
    const std::optional<std::string>& flagName() const { return flagName_; }
    void setFlagName(std::optional<std::string> name) { flagName_ = std::move(name); }
    const std::shared_ptr<KVTProducts>& dict() const { return dict_; }
    void setDict(std::shared_ptr<KVTProducts> product) { dict_ = std::move(product); }
    std::string className() const override { return "ProductCardView"; }

private:
    std::optional<std::string> webPID_;
    std::optional<std::string> flagName_;
    std::shared_ptr<KVTProducts> dict_;
};
