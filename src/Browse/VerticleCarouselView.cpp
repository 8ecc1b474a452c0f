/*
 * Builds a paged strip of product cards from a cell's widget and handles its scrolling and taps.
 * setCellsData clears the old subviews and starts layoutProductCarousel, which makes the header,
 * strip, dots and button and then has buildCards fill the strip. Header, theme and carousel type
 * are read during that build, so they must be set before setCellsData to take effect. The members
 * for prices and labels are shared working state: buildCards sets them for each card, and
 * addPriceLabelsForCarousel reads and replaces some of them. While scrolling, the strip's offset
 * gives the page for the dots.
 */
#include "Browse/VerticleCarouselView.h"

#include <map>

#include "Browse/BrowseText.h"
#include "Browse/ProductCardView.h"
#include "Foundation/SmallViews.h"
#include "Foundation/UIColor+HexString.h"
#include "Foundation/UIKitCategories.h"
#include "Model/KVTPageLayout.h"
#include "Shell/PushController.h"

namespace {

// The 3.0 keeps the division in floating point; 2 / 3 would be 0 and give black.
platform::Color lightGray() { return platform::Color::rgba(2 / 3.0, 2 / 3.0, 2 / 3.0); }
double bottom(const platform::Rect& r) { return r.y + r.height; }

// The pointers refer to string literals, so a Badge owns nothing. Colours come as a pair: both are
// set, or both are null for a badge without a gradient.
struct Badge {
    const char* text;
    const char* top;
    const char* bottom;
};

// Built on the first call and kept for the life of the program, so iterators and text pointers
// taken from it stay valid.
const std::map<std::string, Badge>& badges() {
    static const std::map<std::string, Badge> table = {
        {"sold-out", {"PRE-ORDER", "#888888", "#787878"}},
        {"todays-special", {"TODAY'S SPECIAL", "#ff0000", "#e00000"}},
        {"this-day-only", {"THIS DAY ONLY", "#ff0000", "#e00000"}},
        {"bonus-buy", {"BONUS BUY", "#00ccff", "#00b7e0"}},
        {"show-stopper", {"SHOW STOPPER", "#a77bc8", "#936cb0"}},
        {"kvt-event", {"KVT EVENT", "#73cc00", "#65b400"}},
        {"wait-list", {"WAITLIST", "#ff7e00", "#e06f00"}},
        {"Unknown", {"", nullptr, nullptr}},
        {"pre-sale", {"PRE-ORDER", "#00ccff", "#00b7e0"}},
        {"tspresale", {"TODAY'S SPECIALPRESALE", "#ff0000", "#e00000"}},
        {"daily-fix", {"DAILY FIX", "#000000", "#000000"}},
        {"clearance", {"CLEARANCE", "#ff0000", "#e00000"}},
        {"cust-pick", {"CUSTOMER PICK", "#00ccff", "#00b7e0"}},
        {"extras", {"EXTRAS", "#00ccff", "#00b7e0"}},
    };
    return table;
}

} // namespace

void VerticleCarouselView::setCellsData(std::shared_ptr<KVTCells> cell) {
    // The layout adds new subviews each time, so the old ones must come off first or they would
    // pile up. The cards leave with the scroll view that holds them. On the first call the four
    // pointers are still null and are skipped.
    for (const std::shared_ptr<platform::View>& v :
         {std::static_pointer_cast<platform::View>(label_), std::static_pointer_cast<platform::View>(scrollView_),
          std::static_pointer_cast<platform::View>(pageControl_), std::static_pointer_cast<platform::View>(shopAllButton_)})
        if (v) v->removeFromSuperview();
    cellsData_ = std::move(cell);
    layoutProductCarousel();
}

// Positions come from the frame at the time of the call; nothing here moves the parts when the
// frame changes later. With H = 500 the header takes 0 to 40, the strip 41 to 441, the dots 440 to
// 460 and the button 460 to 500.
void VerticleCarouselView::layoutProductCarousel() {
    const double W = frame().width, H = frame().height;
    // The result is stored back, so theme() returns it from now on, and the colour below relies on
    // it holding a value.
    theme_ = browsetext::themeOrDefault(theme_);
    const platform::Color themeColor = UIColor::colorFromHexString(*theme_);
    // Without a cell or widget the header, an empty strip and the button are still built, with
    // zero pages.
    auto widget = cellsData_ ? cellsData_->widget : nullptr;
    auto me = std::dynamic_pointer_cast<VerticleCarouselView>(shared_from_this());

    label_ = makeCardLabel({0, 0, W, 40}, browsetext::upper(header_.value_or("")), Avalon::avalonBoldFontWithSize(16),
                           platform::TextAlignment::Center);
    label_->setTextColor(platform::Color::white());
    label_->setBackgroundColor(themeColor);
    addSubview(label_);

    scrollView_ = std::make_shared<platform::ScrollView>(platform::Rect{0, 41, W, H - 100});
    // Weak, since the view owns the strip that calls it back.
    scrollView_->setScrollViewDelegate(std::weak_ptr<platform::ScrollViewDelegate>(me));
    scrollView_->setPagingEnabled(true);
    scrollView_->setClipsToBounds(true);
    scrollView_->setShowsHorizontalScrollIndicator(true);
    scrollView_->setShowsVerticalScrollIndicator(true);
    addSubview(scrollView_);

    pageControl_ = std::make_shared<platform::PageControl>(platform::Rect{0, H - 60, W, 20});
    // Null products count too, because buildCards leaves a blank page for each; dots and pages
    // stay in step.
    pageControl_->setNumberOfPages(widget ? static_cast<long>(widget->products.size()) : 0);
    pageControl_->setCurrentPage(0);
    pageControl_->setBackgroundColor(platform::Color::clear());
    pageControl_->setPageIndicatorTintColor(lightGray());
    pageControl_->setCurrentPageIndicatorTintColor(themeColor);
    addSubview(pageControl_);

    shopAllButton_ = std::make_shared<platform::Button>(platform::Button::Type::System, platform::Rect{0, H - 40, W, 40});
    shopAllButton_->setTitle("Shop All >");
    shopAllButton_->setBackgroundColor(platform::Color::clear());
    shopAllButton_->setTitleFont(Avalon::avalonMediumFontWithSize(20));
    shopAllButton_->setTitleColor(themeColor);
    // The view holds the button and the button holds this action, so capturing a strong pointer
    // would keep the view alive forever.
    std::weak_ptr<VerticleCarouselView> weak = me;
    shopAllButton_->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock()) self->shopAllTapped();
    });
    addSubview(shopAllButton_);

    // Comes last because buildCards reads the strip's frame and adds the cards to it.
    buildCards(currentCardGeometry());
}

// Places one card per product, each as wide as the view, so a card's page number equals its index.
// Each card gets its image and top line, then whatever the carousel type asks for; an unlisted
// type adds nothing more. With W = 320 and 3 products the cards start at 0, 320 and 640, and the
// content is 960 wide.
void VerticleCarouselView::buildCards(Geometry geometry) {
    auto widget = cellsData_ ? cellsData_->widget : nullptr;
    const float W = static_cast<float>(frame().width);
    const double Hc = scrollView_->frame().height;
    const std::string type = carouselType_.value_or("");
    auto me = std::dynamic_pointer_cast<VerticleCarouselView>(shared_from_this());
    float x = 0;
    long index = 0;
    for (const auto& product : widget ? widget->products : KVTList<std::shared_ptr<KVTProducts>>()) {
        // A null product still uses up its width and index, which keeps later cards on the pages
        // that match their position in the list.
        if (!product) {
            x += W;
            ++index;
            continue;
        }
        std::weak_ptr<VerticleCarouselView> weak = me;
        auto card = ProductCardView::make(
            platform::Rect{x, 0, W, Hc}, product, index,
            [weak](platform::GestureRecognizer& g) {
                if (auto self = weak.lock()) self->productTapped(g);
            },
            me);
        scrollView_->addSubview(card);

        platform::Rect slot, title;
        platform::Font titleFont, tagLineFont;
        switch (geometry) {
        case Geometry::TabletPortrait:
            // A square image filling the width less 5 on each side: W = 768 gives a side of 758
            // ending at y 768, with the title at 778.
            slot = {5, 10, W - 10.0, W - 10.0};
            title = {slot.x, bottom(slot) + 10, slot.width, 40};
            titleFont = Avalon::avalonMediumFontWithSize(18);
            tagLineFont = Avalon::avalonBoldFontWithSize(18);
            break;
        case Geometry::TabletLandscape:
            // A fixed image near the centre: W = 1024 gives x 385 and a bottom edge at 290, with
            // the title from 300 to 380.
            slot = {W / 2.0 - 127, 40, 250, 250};
            title = {slot.x, bottom(slot) + 10, slot.width, 80};
            titleFont = Avalon::avalonMediumFontWithSize(20);
            tagLineFont = Avalon::avalonMediumFontWithSize(18);
            break;
        case Geometry::Phone:
            // A centred image: W = 320 gives x 60 and a bottom edge at 210, where the title starts
            // without a gap.
            slot = {W / 2.0 - 100, 10, 200, 200};
            title = {slot.x, bottom(slot), slot.width, 60};
            titleFont = Avalon::avalonMediumFontWithSize(16);
            tagLineFont = Avalon::avalonMediumFontWithSize(18);
            break;
        }
        if (auto image = card->addImage(slot, false)) imageView_ = image;
        // Copied for every card, including empty values, so no text or price of the previous card
        // carries over into the labels made below.
        tagLine_ = product->tagLine;
        topLine_ = product->topLine;
        tier1Price_ = product->pricing ? product->pricing->tier1 : std::nullopt;
        tier2Price_ = product->pricing ? product->pricing->tier2 : std::nullopt;

        topLineLabel_ = makeCardLabel(title, topLine_, titleFont, platform::TextAlignment::Center);
        topLineLabel_->setNumberOfLines(3);
        card->addSubview(topLineLabel_);

        // The badge's gate: closed, since nothing gives the view a flag name.
        if (flagName_) {
            // The badge view must exist before the two calls that fill it, since both return at
            // once without it.
            violatorView_ = std::make_shared<platform::LayerView>(platform::Rect{2, 2, 70, 42});
            violatorView_->setCornerRadius(5);
            violatorView_->setClipsToBounds(true);
            attributedFlagNameText(*flagName_);
            colorForFlagName(*flagName_);
            card->addSubview(violatorView_);
        }

        if (type == "ProductCardCarouselTaglineVert" || type == "ProductCardCarouselTagLineVert") {
            // Prices depend on the tag line for this type: a product without one gets neither.
            if (tagLine_) {
                addPriceLabelsForCarousel(*card, slot);
                // Placed under the price label, so addPriceLabelsForCarousel has to run first;
                // both of its paths set tier1Label_.
                tagLineLabel_ = makeCardLabel({slot.x, bottom(tier1Label_->frame()) + 10, slot.width, 20}, tagLine_,
                                              tagLineFont, platform::TextAlignment::Center);
                tagLineLabel_->setBackgroundColor(platform::Color::white());
                card->addSubview(tagLineLabel_);
            }
        } else if (type == "ProductCardCarouselRatingVert") {
            addPriceLabelsForCarousel(*card, slot);
            platform::Rect star, countFrame;
            platform::Font countFont = Avalon::avalonMediumFontWithSize(10);
            platform::TextAlignment alignment = platform::TextAlignment::Natural;
            // The stars are measured up from the strip's bottom edge, not down from the labels, so
            // they keep their height whatever the title and prices take up.
            switch (geometry) {
            case Geometry::TabletPortrait:
                star = {slot.x + 90, Hc - 80, 20, 20};
                countFrame = {slot.x + 145 + star.width, star.y, 40, 20};
                countFont = Avalon::avalonMediumFontWithSize(12);
                break;
            case Geometry::TabletLandscape:
                star = {slot.x + 60, Hc - 120, 100, 60};
                countFrame = {slot.x + 135, star.y, 40, 20};
                break;
            case Geometry::Phone:
                // Here the position follows the first price label, which must already exist. A
                // label at x 60 puts the stars at 110 and the count at 185.
                star = {2 * tier1Label_->frame().x - 10, Hc - 65, slot.width / 2, 20};
                countFrame = {star.x + 75, Hc - 65, slot.width / 2, 20};
                alignment = platform::TextAlignment::Left;
                break;
            }
            card->addRating(star, countFrame, countFont, alignment, lightGray());
        } else if (type == "ProductCardCarouselPriceVert") {
            addPriceLabelsForCarousel(*card, slot);
        }
        x += W;
        ++index;
    }
    // The content is exactly as high as the strip, so there is only sideways distance to scroll.
    scrollView_->setContentSize({x, Hc});
}

// Adds the price labels just under the top line, which must have been made for this card before
// the call. A single price is centred across the image's width; with a second price, the first is
// right aligned and the second left aligned and struck through.
void VerticleCarouselView::addPriceLabelsForCarousel(platform::View& card, platform::Rect slot) {
    const double y = bottom(topLineLabel_->frame());
    const double W = card.frame().width;
    const platform::Font font = Avalon::avalonBoldFontWithSize(18);
    // Drops the label of the previous card, so the member stays empty when this product has no
    // second price.
    tier2Label_.reset();
    if (!tier2Price_) {
        tier1Label_ = makeCardLabel({slot.x, y, slot.width, 20}, tier1Price_, font, platform::TextAlignment::Center);
        card.addSubview(tier1Label_);
        return;
    }
    bool range = tier2Price_->find('-') != std::string::npos;
    // Without a "-" the two prices sit on either side of the card's centre: W = 320 puts the first
    // at 85 to 165 and the second at 185 to 265, leaving a gap of 20.
    platform::Rect first = range ? platform::Rect{slot.x, y, 30, 20} : platform::Rect{W / 2 - 75, y, 80, 20};
    platform::Rect second = range ? first : platform::Rect{W / 2 + 25, y, 80, 20};
    tier1Label_ = makeCardLabel(first, tier1Price_, font, platform::TextAlignment::Right, kCardSalePriceColor);
    if (range) tier1Label_->setBackgroundColor(lightGray());
    card.addSubview(tier1Label_);
    tier2Label_ = makeCardLabel<StrikethroughLabel>(second, tier2Price_, font, platform::TextAlignment::Left);
    // The compared price is drawn struck through.
    platform::TextAttributes struck;
    struck.strikethroughStyle = 1;
    tier2Label_->setAttributedText(platform::AttributedString(tier2Label_->text(), struck));
    card.addSubview(tier2Label_);
}

// An empty result does not prove that the key is missing, as the "Unknown" entry has an empty text
// too.
std::string VerticleCarouselView::flagName(const std::string& key) {
    auto it = badges().find(key);
    return it == badges().end() ? std::string() : it->second.text;
}

void VerticleCarouselView::attributedFlagNameText(const std::string& key) {
    if (key.empty() || !violatorView_) return;
    auto words = browsetext::split(flagName(key), " ");
    std::string first, second;
    // The last word goes on the second line, in the larger bold font: "BONUS BUY" becomes "BONUS"
    // and "BUY", and "THIS DAY ONLY" becomes "THIS DAY" and "ONLY".
    if (words.size() == 2) {
        first = words[0];
        second = words[1];
    } else if (words.size() == 3) {
        first = words[0] + " " + words[1];
        second = words[2];
    }
    for (auto [text, frame, font] : {std::tuple{first, platform::Rect{5, 5, 50, 40}, Avalon::avalonMediumFontWithSize(13)},
                                     std::tuple{second, platform::Rect{5, 20, 50, 40}, Avalon::avalonBoldFontWithSize(15)}}) {
        auto line = makeCardLabel(frame, text, font, platform::TextAlignment::Natural);
        line->setTextColor(platform::Color::white());
        line->sizeToFit();
        violatorView_->addSubview(line);
    }
}

void VerticleCarouselView::colorForFlagName(const std::string& key) {
    if (!violatorView_) return;
    platform::GradientLayer gradient{violatorView_->bounds(), {}};
    auto it = badges().find(key);
    // Testing the top colour is enough because the table sets both or neither. Without colours the
    // gradient is still inserted, but empty.
    if (it != badges().end() && it->second.top)
        gradient.colors = {UIColor::colorWithHexString(it->second.top), UIColor::colorWithHexString(it->second.bottom)};
    // Position 0 puts the gradient beneath the text lines, although buildCards adds those first.
    violatorView_->insertSublayer(std::move(gradient), 0);
}

// The cast drops the fraction, so a page counts only once the strip has reached its start: with
// width 320, offset 639 gives page 1 and 640 gives page 2. Pulling slightly past the left edge,
// say to -50, gives 0.
long VerticleCarouselView::pageAtOffset() const {
    double width = scrollView_ ? scrollView_->frame().width : 0;
    if (!(width > 0)) return 0;
    return static_cast<long>(scrollView_->contentOffset().x / width);
}

void VerticleCarouselView::scrollViewDidScroll(platform::ScrollView&) {
    // The dots follow the offset during the movement, while indexOfPage_ changes only when the
    // strip has finished decelerating.
    if (pageControl_) pageControl_->setCurrentPage(pageAtOffset());
}

void VerticleCarouselView::scrollViewDidEndDecelerating(platform::ScrollView&) {
    indexOfPage_ = static_cast<int>(pageAtOffset());
    updateScrollIndicators(static_cast<unsigned>(indexOfPage_), false);
}

void VerticleCarouselView::scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) {
    if (!willDecelerate) stoppedScrolling();
}

void VerticleCarouselView::updateScrollIndicators(unsigned page, bool isMaxedOut) {
    // The arrows are never made, so nothing shows.
    if (!scrollPrevious_ || !scrollNext_) return;
    scrollNext_->setHidden(isMaxedOut);
    scrollPrevious_->setHidden(page == 0);
    scrollNext_->setAlpha(0.7);
    scrollPrevious_->setAlpha(0.7);
}

void VerticleCarouselView::shopAllTapped() {
    auto widget = cellsData_ ? cellsData_->widget : nullptr;
    // Without a page id the tap does nothing; a missing widget is passed on as an empty shopAll
    // value.
    if (auto id = browsetext::shopAllPageId(widget ? widget->shopAll : std::nullopt, 2)) PushController::layoutOrGrid(*id);
}

void VerticleCarouselView::productTapped(platform::GestureRecognizer& recognizer) {
    auto tapped = recognizer.view();
    if (!tapped) return;
    // The card is looked up by the tag of the tapped view. The cast gives null when the tag finds
    // nothing or another kind of view, and the tap is then ignored.
    auto card = std::dynamic_pointer_cast<ProductCardView>(viewWithTag(tapped->tag()));
    if (!card) return;
    PushController::productDetail("Simple", card->webPID().value_or(""), "slug");
}
