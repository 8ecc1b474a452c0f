/*
 * Shows one widget's products as a strip of cards under a coloured header. A new cell discards the
 * old header and strip and builds both again, giving each product a card with its picture, its top
 * line and whatever else the carousel type asks for. Each row is placed from the bottom of the one
 * above, so the order of building matters. The texts and labels of the card in hand live in
 * members that the helper methods read, and they are replaced as the loop goes on. Taps lead from
 * a card to its product and from the header to the shop-all page.
 */
#include "Browse/ProductCarouselView.h"

#include <cmath>

#include "Analytics/CoreMetrics.h"
#include "Browse/BrowseText.h"
#include "Browse/ProductCardView.h"
#include "Foundation/SmallViews.h"
#include "Foundation/UIColor+HexString.h"
#include "Foundation/UIKitCategories.h"
#include "Model/KVTFetch.h"
#include "Model/KVTPageLayout.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/Controls.h"
#include "Shell/LinkHelper.h"
#include "Shell/PushController.h"

namespace {

platform::Color systemBlue() { return platform::Color::rgba(0, 0, 1); }

double bottom(const platform::Rect& r) { return r.y + r.height; }

// Letters only, in upper case: the tag values of a card tap.
std::string lettersOnly(const std::optional<std::string>& text) {
    std::string out;
    // Digits, spaces, punctuation and accented letters are dropped, so "Men's Tops 50%" becomes
    // "MENSTOPS"; an absent text gives an empty string.
    for (char c : text.value_or(""))
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += c;
    return browsetext::upper(out);
}

bool screenHeightIs(double height) {
    // The tolerance only absorbs floating-point noise: 667.5 does not count as 667.
    return std::fabs(platform::Device::current().screenBounds().height - height) < 1e-9;
}

struct PhoneVariant {
    double cardWidth, imageSide, imageTop;
    double topLineDx, topLineDy, topLineExtraWidth;
    double starX;
};

PhoneVariant phoneVariant() {
    if (screenHeightIs(667)) return {155, 115, 22, -10, -5, 20, 35};
    if (screenHeightIs(736)) return {165, 130, 35, 0, -5, 0, 40};
    // Any other height, larger or smaller, gets the narrowest card.
    return {150, 100, 14, -10, -3, 20, 30};
}

} // namespace

// The header text, carousel type and theme are read during this call, so they must be in place
// before it. A null cell still gives a header, above an empty strip.
void ProductCarouselView::setCellsData(std::shared_ptr<KVTCells> cell) {
    if (headerButton_) headerButton_->removeFromSuperview();
    if (scrollView_) scrollView_->removeFromSuperview();
    cellsData_ = std::move(cell);
    layoutProductCarousel();
}

void ProductCarouselView::layoutProductCarousel() {
    // Filling in the default here is what allows theme_ to be dereferenced for the header colour
    // below.
    theme_ = browsetext::themeOrDefault(theme_);
    const double width = bounds().width, height = bounds().height;
    auto widget = cellsData_ ? cellsData_->widget : nullptr;

    headerButton_ = std::make_shared<platform::Button>(platform::Button::Type::System, platform::Rect{0, 0, width, 40});
    headerButton_->setTitle(browsetext::upper(header_.value_or("")));
    headerButton_->setTitleFont(Avalon::avalonBoldFontWithSize(16));
    headerButton_->setTitleColor(platform::Color::white());
    headerButton_->setBackgroundColor(UIColor::colorFromString(*theme_));
    if (widget && widget->shopAll && widget->shopAll->size() > 1) {
        // The carousel holds the button and the button holds this action, so a strong pointer here
        // would keep both alive for good. shared_from_this also requires that a shared_ptr already
        // owns the carousel.
        std::weak_ptr<ProductCarouselView> weak = std::dynamic_pointer_cast<ProductCarouselView>(shared_from_this());
        headerButton_->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock()) self->titleTapped();
        });
    }
    addSubview(headerButton_);

    // The strip starts one point below the 40-point header and takes the rest: a view 341 points
    // high gets a strip of 300.
    scrollView_ = std::make_shared<platform::ScrollView>(platform::Rect{0, 41, width, height - 41});
    scrollView_->setScrollViewDelegate(
        std::weak_ptr<platform::ScrollViewDelegate>(std::dynamic_pointer_cast<ProductCarouselView>(shared_from_this())));
    scrollView_->setClipsToBounds(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setBackgroundColor(platform::Color::white());
    scrollView_->setPagingEnabled(false);
    addSubview(scrollView_);

    buildCards(currentCardGeometry());
}

void ProductCarouselView::buildCards(Geometry geometry) {
    auto widget = cellsData_ ? cellsData_->widget : nullptr;
    const double stripHeight = scrollView_->bounds().height;
    // A height of 1024 counts as large only sideways and 1366 only upright, so a portrait tablet
    // 1024 points high uses the ordinary sizes.
    const bool largeLandscape = geometry == Geometry::TabletLandscape && screenHeightIs(1024);
    const bool largePortrait = geometry == Geometry::TabletPortrait && screenHeightIs(1366);
    const PhoneVariant phone = phoneVariant();
    const std::string type = carouselType_.value_or("");
    auto me = std::dynamic_pointer_cast<ProductCarouselView>(shared_from_this());
    double x = 0;
    long index = 0;
    for (const auto& product : widget ? widget->products : KVTList<std::shared_ptr<KVTProducts>>()) {
        // Skipped before x and index advance, so a null product leaves neither a gap in the strip
        // nor a hole in the card tags.
        if (!product) continue;
        platform::Rect cardFrame, slot;
        double step = 0;
        switch (geometry) {
        case Geometry::TabletLandscape:
            cardFrame = largeLandscape ? platform::Rect{x, 0, 220, stripHeight - 50} : platform::Rect{x, 10, 220, stripHeight};
            slot = largeLandscape ? platform::Rect{30, 100, 200, 220} : platform::Rect{30, 30, 200, 200};
            step = 220;
            break;
        case Geometry::TabletPortrait:
            cardFrame = {x, 0, 200, stripHeight};
            slot = largePortrait ? platform::Rect{30, 65, 170, 170} : platform::Rect{30, 30, 125, 125};
            step = 200;
            break;
        case Geometry::Phone:
            cardFrame = {x, 0, phone.cardWidth, stripHeight};
            // Centres the picture across the card: on a 667-point screen x is (155 - 115) / 2 =
            // 20, and the picture runs from y 22 to 137.
            slot = {(phone.cardWidth - phone.imageSide) / 2, phone.imageTop, phone.imageSide, phone.imageSide};
            step = phone.cardWidth;
            break;
        }
        std::weak_ptr<ProductCarouselView> weak = me;
        auto card = ProductCardView::make(
            cardFrame, product, index,
            [weak](platform::GestureRecognizer& g) {
                if (auto self = weak.lock()) self->productTapped(g);
            },
            me);
        scrollView_->addSubview(card);
        if (auto image = card->addImage(slot, true)) imageView_ = image;
        // These four are assigned even when the product lacks the value, so a card without pricing
        // cannot show the price of the card before it.
        tagLine_ = product->tagLine;
        topLine_ = product->topLine;
        tier1Price_ = product->pricing ? product->pricing->tier1 : std::nullopt;
        tier2Price_ = product->pricing ? product->pricing->tier2 : std::nullopt;

        // Top line.
        if (geometry == Geometry::Phone) {
            platform::Rect frame{slot.x + phone.topLineDx, bottom(slot) + phone.topLineDy,
                                 slot.width + phone.topLineExtraWidth, 40};
            topLineLabel_ = makeCardLabel(frame, topLine_, Avalon::avalonMediumFontWithSize(14),
                                          platform::TextAlignment::Center);
            // The text is measured against the wide frame but a single line is then given only the
            // slot's width, hence the font shrinking. On a 667-point screen a text 120 wide passes
            // the 135 limit and is squeezed into 115.
            if (lineCountForLabel(*topLineLabel_) == 1) {
                topLineLabel_->setFrame({slot.x, bottom(slot), slot.width, 20});
                topLineLabel_->setNumberOfLines(1);
                topLineLabel_->setAdjustsFontSizeToFitWidth(true);
            } else {
                topLineLabel_->setNumberOfLines(2);
            }
        } else {
            bool landscape = geometry == Geometry::TabletLandscape;
            topLineLabel_ = makeCardLabel({slot.x, bottom(slot), slot.width, landscape ? 40.0 : 50.0}, topLine_,
                                          Avalon::avalonMediumFontWithSize(landscape ? 16 : 18),
                                          platform::TextAlignment::Center);
            // The call may also change the label's frame, so it has to come before the price is
            // placed from the label's bottom.
            topLineLabel_->setNumberOfLines(lineCountForLabeliPad(*topLineLabel_));
        }
        card->addSubview(topLineLabel_);

        bool showTagLine = false, showRating = false, showPrice = false;
        // A type that matches none of these leaves just the picture and the top line. In a
        // tag-line carousel, a product without a tag line loses its price too on a tablet, but
        // keeps it on a phone.
        if (type == "ProductCardCarouselPrice") showPrice = true;
        else if (type == "ProductCardCarouselRating") showPrice = showRating = true;
        else if (type == "ProductCardCarouselTagLine") {
            showTagLine = tagLine_.has_value();
            showPrice = showTagLine || geometry == Geometry::Phone;
        }
        // The price goes first because the tag line and the rating are placed from tier1Label_.
        // Whenever either is wanted the price is too, so that label belongs to this card and not
        // to an earlier one.
        if (showPrice) addPriceLabel(geometry, *card, slot);
        if (showTagLine) {
            // The phone's tag line is 20 points narrower than the card and centred on the picture:
            // with a 155-point card it is 135 wide and starts at 20 + 57.5 - 67.5 = 10.
            platform::Rect frame = geometry == Geometry::Phone
                                       ? platform::Rect{slot.x + slot.width / 2 - (phone.cardWidth - 20) / 2,
                                                        bottom(tier1Label_->frame()) - 5, phone.cardWidth - 20, 20}
                                       : platform::Rect{slot.x, bottom(tier1Label_->frame()), slot.width, 20};
            tagLineLabel_ = makeCardLabel(frame, tagLine_,
                                          Avalon::avalonBoldFontWithSize(geometry == Geometry::Phone ? 12 : 16),
                                          platform::TextAlignment::Center);
            tagLineLabel_->setBackgroundColor(platform::Color::white());
            card->addSubview(tagLineLabel_);
        }
        if (showRating) {
            double priceBottom = bottom(tier1Label_->frame());
            platform::Rect star;
            platform::Rect countFrame;
            platform::TextAlignment alignment = platform::TextAlignment::Natural;
            switch (geometry) {
            case Geometry::TabletLandscape:
                star = {slot.x + 50, priceBottom, 20, 20};
                countFrame = {slot.width * 0.5 + 50, star.y, 30, 20};
                break;
            case Geometry::TabletPortrait:
                star = {slot.x + (largePortrait ? 40.0 : 15.0), priceBottom, 30, 20};
                countFrame = {star.x + (largePortrait ? 80.0 : 70.0), star.y, 30, 20};
                alignment = platform::TextAlignment::Center;
                break;
            case Geometry::Phone:
                // The row moves up 5 points into the price label's 25-point box. The count starts
                // 70 points after the stars, so 35 gives 105.
                star = {phone.starX, priceBottom - 5, phone.cardWidth - 20, 20};
                countFrame = {star.x + 70, star.y, 30, 20};
                alignment = platform::TextAlignment::Left;
                break;
            }
            card->addRating(star, countFrame, Avalon::avalonMediumFontWithSize(10), alignment, systemBlue());
        }
        x += step;
        ++index;
    }
    // x has become the sum of the steps, so three landscape cards make the content 660 points wide
    // and no products make it 0.
    scrollView_->setContentSize({x, stripHeight});
}

void ProductCarouselView::addPriceLabel(Geometry geometry, platform::View& card, platform::Rect slot) {
    // Needs the top line's final frame, after its line count has been settled. With a one-line
    // phone label ending at 157, the price starts at 150.
    const double top = bottom(topLineLabel_->frame());
    platform::Rect frame;
    platform::Font font = Avalon::avalonBoldFontWithSize(16);
    switch (geometry) {
    case Geometry::TabletLandscape:
        frame = {slot.x, top, slot.width, 20};
        break;
    case Geometry::TabletPortrait:
        frame = screenHeightIs(1366) ? platform::Rect{slot.x, top, slot.width, 20} : platform::Rect{slot.x, top - 5, slot.width, 20};
        break;
    case Geometry::Phone:
        frame = {0, top - 7, card.bounds().width, 25};
        font = Avalon::avalonBoldFontWithSize(12);
        break;
    }
    tier1Label_ = makeCardLabel(frame, tier1Price_, font, platform::TextAlignment::Center);
    // The second tier is not drawn here; its mere presence puts the first tier's price in the sale
    // colour. A missing first tier still leaves an empty label for the next row to hang from.
    tier1Label_->setTextColor(UIColor::colorFromHexString(tier2Price_ ? kCardSalePriceColor : kCardTextColor));
    card.addSubview(tier1Label_);
}

// Estimates the lines from the text's width on a single line, and adjusts the frame as well. With
// a 200-point label, 180 gives one line and narrows the label to the text about its centre, 350
// gives two, and 400 or more gives three with 25 points of extra height.
int ProductCarouselView::lineCountForLabeliPad(platform::Label& label) const {
    const double t = platform::textWidth(label.text(), label.font());
    const platform::Rect frame = label.frame();
    const double L = frame.width;
    if (t <= L) {
        double centre = imageView_ && imageView_->superview() == label.superview() ? imageView_->center().x
                                                                                  : frame.x + frame.width / 2;
        label.setFrame({centre - t / 2, frame.y, t, platform::lineHeight(label.font())});
        return 1;
    }
    if (t < 2 * L) return 2;
    label.setFrame({frame.x, frame.y, frame.width, frame.height + 25});
    return 3;
}

int ProductCarouselView::lineCountForLabel(const platform::Label& label) {
    // A text exactly as wide as the label counts as two lines, unlike in the tablet version.
    return platform::textWidth(label.text(), label.font()) < label.frame().width ? 1 : 2;
}

void ProductCarouselView::productTapped(platform::GestureRecognizer& recognizer) {
    auto tapped = recognizer.view();
    if (!tapped) return;
    // Sent before the card is looked up, so the tap is reported even when no product screen
    // follows.
    CoreMetrics::throwManualLinkClickTagForPageID("Shop", kvtfetch::apiServer(), std::string("Shop"), lettersOnly(header_),
                                                  lettersOnly(carouselType_), std::string("Product"));
    auto card = std::dynamic_pointer_cast<ProductCardView>(viewWithTag(tapped->tag()));
    if (!card) return;
    PushController::productDetail("Simple", card->webPID().value_or(""), "slug");
}

void ProductCarouselView::titleTapped() {
    // Read again at the time of the tap, so the page comes from the cell then held; a null cell or
    // widget passes no value.
    auto widget = cellsData_ ? cellsData_->widget : nullptr;
    // The last part names the page; an empty one opens nothing.
    if (auto id = browsetext::shopAllPageId(widget ? widget->shopAll : std::nullopt, 1))
        LinkHelper::processLinkWithStringParam(*id, "Content");
}

void ProductCarouselView::scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) {
    // A strip that is still coasting when the finger lifts has not stopped yet, so nothing is done
    // for it here.
    if (!willDecelerate) stoppedScrolling();
}
