/*
 * Builds one product tile of a carousel and picks the strip layout that fits the device. A new
 * tile holds only its product and its tap handling; the carousel then asks it for the picture and
 * the rating, both read from the product stored at creation.
 */
#include "Browse/ProductCardView.h"

#include "Foundation/SmallViews.h"
#include "Foundation/UIDevice+Info.h"
#include "Model/KVTModelObject.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/Application.h"

CardGeometry currentCardGeometry() {
    if (!UIDevice::isIPad()) return CardGeometry::Phone;
    // Either sign of landscape is enough, so the sideways layout wins when the device and the
    // status bar disagree.
    if (platform::Device::isLandscape(platform::Device::current().orientation()) ||
        platform::Device::isLandscape(platform::Application::shared().statusBarOrientation()))
        return CardGeometry::TabletLandscape;
    return CardGeometry::TabletPortrait;
}

std::shared_ptr<ProductCardView> ProductCardView::make(platform::Rect frame, const std::shared_ptr<KVTProducts>& product,
                                                       long index,
                                                       std::function<void(platform::GestureRecognizer&)> onTap,
                                                       std::weak_ptr<platform::GestureRecognizerDelegate> delegate) {
    auto card = std::make_shared<ProductCardView>(frame);
    // The carousel finds a tapped card again by this tag, so index 2 gives 4098 and two cards of
    // one strip must not share an index.
    card->setTag(kTagBase + index);
    card->setWebPID(product->identity);
    // addImage and addRating read this product and add nothing without it. The argument itself
    // must not be null, since its identity is read just above.
    card->setDict(product);
    card->setClipsToBounds(true);
    auto tap = std::make_shared<platform::TapGestureRecognizer>(std::move(onTap));
    tap->setDelegate(std::move(delegate));
    card->addGestureRecognizer(tap);
    return card;
}

std::shared_ptr<KVTImageView> ProductCardView::addImage(platform::Rect slot, bool interactive) {
    if (!dict_ || !dict_->imageLink || !dict_->imageLink->uri) return nullptr;
    auto image = std::make_shared<KVTImageView>(slot);
    image->setUserInteractionEnabled(interactive);
    image->setImageWithUrl(dict_->imageLink->uri);
    image->setContentMode(platform::ContentMode::ScaleAspectFit);
    image->setAutoresizingMask(platform::Autoresizing::FlexibleHeight);
    addSubview(image);
    return image;
}

void ProductCardView::addRating(platform::Rect starFrame, platform::Rect countFrame, platform::Font countFont,
                                platform::TextAlignment alignment, platform::Color countColor) {
    const std::shared_ptr<KVTRating> rating = dict_ ? dict_->rating : nullptr;
    // Whole numbers, saturated: an answer's number may be anything.
    const long average = rating ? static_cast<long>(kvtmodel::wholeNumber64(rating->average)) : 0;
    const long count = rating ? static_cast<long>(kvtmodel::wholeNumber64(rating->count)) : 0;
    // Stars and count are decided separately: a zero average with a count of 12 shows only "(12)",
    // in its usual place.
    if (average != 0) {
        auto stars = std::make_shared<RatingView>(starFrame);
        stars->setRating(static_cast<float>(average));
        addSubview(stars);
    }
    if (count != 0) {
        auto label = makeCardLabel(countFrame, "(" + std::to_string(count) + ")", std::move(countFont), alignment);
        label->setTextColor(countColor);
        addSubview(label);
    }
}
