// The two product carousels on their own: card geometry per device and
// orientation, the price, rating and tag-line rules, the line-count rule and
// the shop-all rules; then taps through the navigation facade in the app.
#include <gtest/gtest.h>

#include "Browse/BrowseText.h"
#include "Browse/ProductCardView.h"
#include "Browse/ProductCarouselView.h"
#include "Browse/VerticleCarouselView.h"
#include "BrowseFixture.h"
#include "Foundation/KVTJSON.h"
#include "Foundation/SmallViews.h"
#include "Model/KVTPageLayout.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/FrontScreen.h"
#include "Product/PDPViewController.h"
#include "Shell/PopoverViewController.h"
#include "Platform/UI/ScreenDump.h"
#include "support/TestSupport.h"

namespace {

using platform::Rect;

// The extra text must start with a comma and is added after the fixed fields. It may repeat a key
// such as "Pricing": the tests count on the later value winning, so a product given "$19.95" there
// shows that and not "$10.00".
std::string productJson(int i, const std::string& extra = "") {
    return R"({"Identity": "K10000)" + std::to_string(i) + R"(", "TopLine": "Tile )" + std::to_string(i) +
           R"(", "TagLine": "Gift ready", "ImageLink": {"Uri": "https://images1.kvt.test:8443/is/image/Tamberlyn/K1?$#RECIPE#$"},
           "Pricing": {"Tier1": "$10.00"}, "Rating": {"Average": 4.7, "Count": 12})" + extra + "}";
}

// Joins the products with commas into one widget cell. The comma is left out while the list is
// empty, so no products gives a valid "Products": [] and a carousel without cards.
std::shared_ptr<KVTCells> carouselCell(const std::string& type, const std::vector<std::string>& products,
                                       const std::string& shopAll = "/c/kitchen/id:3000") {
    std::string list;
    for (const auto& p : products) list += (list.empty() ? "" : ",") + p;
    return KVTCells::modelObjectWithDictionary(KVTJSONValue(R"({"Width": 4, "Height": 1, "Widget": {"Type": ")" + type +
                                                            R"(", "Title": "Top Picks!", "ShopAll": ")" + shopAll +
                                                            R"(", "Products": [)" + list + "]}}"));
}

// Looks at direct subviews, not deeper ones, and keeps their order, so the tests can pick a label
// by index. The cast also accepts subclasses: a StrikethroughLabel is found when asking for
// platform::Label.
template <class T>
std::vector<std::shared_ptr<T>> childrenOf(const platform::View& view) {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& sub : view.subviews())
        if (auto t = std::dynamic_pointer_cast<T>(sub)) out.push_back(t);
    return out;
}

std::vector<std::shared_ptr<platform::Label>> labelsOf(const platform::View& card) {
    return childrenOf<platform::Label>(card);
}

class CarouselTest : public kvttest::PlatformTest {
protected:
    // setCellsData comes last because it builds the strip, and the navigation name, theme, header
    // and type have to be in place by then. Header and type are read from the cell's widget, so a
    // test changes them through the JSON.
    template <class V>
    std::shared_ptr<V> build(const std::shared_ptr<KVTCells>& cell, Rect frame, const std::string& theme = "") {
        auto view = std::make_shared<V>(frame);
        view->setNav(std::string("Home"));
        view->setTheme(theme);
        view->setHeader(cell->widget->title);
        view->setCarouselType(cell->widget->type);
        view->setCellsData(cell);
        return view;
    }
    // The frames are in the strip's own content coordinates, so a card on a later page has an x
    // beyond the strip's width.
    static std::vector<Rect> cardFrames(const platform::ScrollView& strip) {
        std::vector<Rect> out;
        for (const auto& card : childrenOf<ProductCardView>(strip)) out.push_back(card->frame());
        return out;
    }
};

TEST_F(CarouselTest, HorizontalCardPositionsPerGeometry) {
    std::vector<std::string> three{productJson(1), productJson(2), productJson(3)};
    auto cell = carouselCell("ProductCardCarouselPrice", three);
    struct Case {
        const char* name;
        platform::Idiom idiom;
        platform::Orientation orientation;
        std::vector<double> xs;
        double cardWidth, cardY;
        Rect image;
    };
    // The x positions are multiples of the card width, so cards stand side by side without a gap:
    // 0, 220, 440 for 220 wide cards. The view's frame is the same 768 by 300 in each case, which
    // leaves the device as the sole cause of the differences.
    const Case cases[] = {
        {"tablet landscape", platform::Idiom::Tablet, platform::Orientation::LandscapeLeft, {0, 220, 440}, 220, 10,
         {30, 30, 200, 200}},
        {"tablet portrait", platform::Idiom::Tablet, platform::Orientation::Portrait, {0, 200, 400}, 200, 0,
         {30, 30, 125, 125}},
        {"phone 667", platform::Idiom::Phone, platform::Orientation::Portrait, {0, 155, 310}, 155, 0, {20, 22, 115, 115}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Idiom and orientation are set before the view is built, since the card geometry is
        // worked out during the build.
        platform::Device::current().setIdiom(c.idiom);
        platform::Device::current().setOrientation(c.orientation);
        auto view = build<ProductCarouselView>(cell, {0, 0, 768, 300});
        auto cards = childrenOf<ProductCardView>(*view->scrollView());
        ASSERT_EQ(cards.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(cards[i]->frame(), (Rect{c.xs[i], c.cardY, c.cardWidth, 259}));
            // Tags count up from 4096 in product order; the tap tests below find a card by this
            // number.
            EXPECT_EQ(cards[i]->tag(), 4096 + static_cast<long>(i));
            EXPECT_EQ(cards[i]->webPID(), "K10000" + std::to_string(i + 1));
        }
        // The content ends where the last card ends, 660 for three cards of 220.
        EXPECT_EQ(view->scrollView()->contentSize().width, 3 * c.cardWidth);
        EXPECT_EQ(childrenOf<KVTImageView>(*cards[0]).front()->frame(), c.image);
        EXPECT_EQ(view->headerButton()->title(), "TOP PICKS!");
        // The header takes the top 41 points and the strip the rest: 41 + 259 = 300.
        EXPECT_EQ(view->scrollView()->frame(), (Rect{0, 41, 768, 259}));
    }
}

TEST_F(CarouselTest, HorizontalPriceRatingAndTagLineRules) {
    platform::Device::current().setOrientation(platform::Orientation::LandscapeLeft);
    // The extra text overrides both price and rating: 4.9 must come out as 4 stars, so the average
    // is cut down and not rounded, and 0.6 comes out as none.
    auto sale = productJson(1, R"(, "Pricing": {"Tier1": "$19.95", "Tier2": "$39.95"}, "Rating": {"Average": 4.9, "Count": 3})");
    auto plain = productJson(2, R"(, "Rating": {"Average": 0.6, "Count": 3})");
    auto noTag = R"({"Identity": "K3", "TopLine": "No tag", "Pricing": {"Tier1": "$5.00"}})";
    auto rating = build<ProductCarouselView>(carouselCell("ProductCardCarouselRating", {sale, plain}), {0, 0, 768, 300});
    auto cards = childrenOf<ProductCardView>(*rating->scrollView());
    ASSERT_EQ(cards.size(), 2u);
    auto saleLabels = labelsOf(*cards[0]);
    // Top line, price, count: the tier-2 text is never shown, it only turns the price red.
    ASSERT_EQ(saleLabels.size(), 3u);
    EXPECT_EQ(saleLabels[1]->text(), "$19.95");
    EXPECT_EQ(saleLabels[1]->textColor(), platform::Color::rgba(201 / 255.0, 8 / 255.0, 7 / 255.0));
    // The star view is not a label, so it does not show up in the label count above and is looked
    // for by its own type.
    auto stars = childrenOf<RatingView>(*cards[0]);
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_EQ(stars[0]->rating(), 4.0f);
    EXPECT_EQ(saleLabels[2]->text(), "(3)");
    EXPECT_TRUE(childrenOf<RatingView>(*cards[1]).empty()) << "0.6 shows no stars";
    auto plainLabels = labelsOf(*cards[1]);
    EXPECT_EQ(plainLabels[1]->textColor(), platform::Color::rgba(45 / 255.0, 41 / 255.0, 38 / 255.0));
    EXPECT_EQ(plainLabels.back()->text(), "(3)");
    // The review count keeps its place 20 points under the price even when there are no stars
    // beside it.
    EXPECT_EQ(plainLabels.back()->frame().y, plainLabels[1]->frame().y + 20) << "on the star row";

    // One cell serves both devices, so the different label counts come from the idiom. The second
    // product has a price but no tag line: the tablet then leaves the price out too, while the
    // phone still shows top line and price.
    auto tagLine = carouselCell("ProductCardCarouselTagLine", {productJson(1), noTag});
    auto tablet = build<ProductCarouselView>(tagLine, {0, 0, 768, 300});
    auto tabletCards = childrenOf<ProductCardView>(*tablet->scrollView());
    EXPECT_EQ(labelsOf(*tabletCards[0]).size(), 3u) << "top line, price, tag line";
    EXPECT_EQ(labelsOf(*tabletCards[1]).size(), 1u) << "no tag line: top line only";
    platform::Device::current().setIdiom(platform::Idiom::Phone);
    platform::Device::current().setOrientation(platform::Orientation::Portrait);
    auto phone = build<ProductCarouselView>(tagLine, {0, 0, 375, 300});
    EXPECT_EQ(labelsOf(*childrenOf<ProductCardView>(*phone->scrollView())[1]).size(), 2u) << "the phone keeps the price";
}

TEST_F(CarouselTest, LineCountRule) {
    ProductCarouselView view;
    struct Case {
        std::string text;
        int tablet, phone;
        double widthAfter, heightAfter;
    };
    // Medium 16: eight points a character; the label is 200 wide.
    const Case cases[] = {
        {std::string(25, 'a'), 1, 2, 200, 16 * 1.2},
        {std::string(10, 'a'), 1, 1, 80, 16 * 1.2},
        {std::string(26, 'a'), 2, 2, 200, 40},
        {std::string(50, 'a'), 3, 2, 200, 65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        platform::Label label({30, 230, 200, 40});
        label.setFont(platform::Font::named("Avalon-Medium", 16));
        label.setText(c.text);
        // The phone rule is asked first, while the label still has its 200 by 40 frame. The size
        // checks below describe the label after both calls, so the order of these two lines
        // matters.
        EXPECT_EQ(ProductCarouselView::lineCountForLabel(label), c.phone);
        EXPECT_EQ(view.lineCountForLabeliPad(label), c.tablet);
        EXPECT_EQ(label.frame().width, c.widthAfter);
        EXPECT_EQ(label.frame().height, c.heightAfter);
        if (c.tablet == 1) {
            // The middle of the starting frame is 30 + 200 / 2 = 130. The ten-character label
            // shrinks to 80 wide, so it has to move right to x 90 to keep that centre.
            EXPECT_EQ(label.center().x, 130) << "centred";
        }
    }
}

TEST_F(CarouselTest, VerticalStripPagesAndPriceRow) {
    // The three products stand for the three price rows: a single price, a sale price with a
    // compared price, and a Tier2 text that holds a range.
    auto cell = carouselCell("ProductCardCarouselRatingVert",
                             {productJson(1), productJson(2, R"(, "Pricing": {"Tier1": "$19.95", "Tier2": "$39.95"})"),
                              productJson(3, R"(, "Pricing": {"Tier1": "$20.00", "Tier2": "$20.00 - $30.00"}, "Rating": {"Average": 0.9, "Count": 3})")});
    auto view = build<VerticleCarouselView>(cell, {0, 0, 320, 600}, "#00a3e0");
    auto strip = view->scrollView();
    EXPECT_TRUE(strip->isPagingEnabled());
    EXPECT_EQ(strip->frame(), (Rect{0, 41, 320, 500}));
    // A card is as wide as the strip, so one swipe of the paging strip moves by one product.
    EXPECT_EQ(cardFrames(*strip), (std::vector<Rect>{{0, 0, 320, 500}, {320, 0, 320, 500}, {640, 0, 320, 500}}));
    EXPECT_EQ(strip->contentSize().width, 960);
    EXPECT_EQ(view->pageControl()->numberOfPages(), 3);
    EXPECT_EQ(view->label()->text(), "TOP PICKS!");
    EXPECT_EQ(view->shopAllButton()->title(), "Shop All >");
    // The button takes the theme colour; "#00a3e0" is 0, 163, 224, here with the leading hash
    // sign.
    EXPECT_EQ(view->shopAllButton()->titleColor(), platform::Color::rgba(0, 163 / 255.0, 224 / 255.0));

    // The price row's three cases (portrait slot (5, 10, 310, 310), title 40 high under it).
    auto cards = childrenOf<ProductCardView>(*strip);
    auto one = labelsOf(*cards[0]);
    // A single price has the full 310 width of the image slot and is centred in it.
    EXPECT_EQ(one[1]->frame(), (Rect{5, 370, 310, 20}));
    EXPECT_EQ(one[1]->textAlignment(), platform::TextAlignment::Center);
    auto sale = labelsOf(*cards[1]);
    // With two prices the row is split: the sale price is right-aligned and ends at 85 + 80 = 165,
    // and the compared price starts at 185, which leaves 20 points between them.
    EXPECT_EQ(sale[1]->frame(), (Rect{85, 370, 80, 20}));
    EXPECT_EQ(sale[1]->textAlignment(), platform::TextAlignment::Right);
    ASSERT_TRUE(std::dynamic_pointer_cast<StrikethroughLabel>(sale[2]));
    EXPECT_EQ(sale[2]->text(), "$39.95");
    // Read as a shopper sees it: the compared price struck through.
    EXPECT_NE(platform::readableText(cards[1]).find("$19.95 | ~~$39.95~~"), std::string::npos)
        << platform::readableText(cards[1]);
    EXPECT_EQ(sale[2]->frame(), (Rect{185, 370, 80, 20}));
    auto range = labelsOf(*cards[2]);
    // Tier1 "$20.00" with Tier2 "$20.00 - $30.00" puts both price labels on the same frame, and
    // the first has a background colour.
    EXPECT_EQ(range[1]->frame(), (Rect{5, 370, 30, 20}));
    EXPECT_EQ(range[2]->frame(), range[1]->frame());
    EXPECT_TRUE(range[1]->backgroundColor().has_value());
    // Ratings: 4.7 gives 4 stars and (12); 0.9 no stars and (3).
    EXPECT_EQ(childrenOf<RatingView>(*cards[0]).front()->rating(), 4.0f);
    EXPECT_EQ(one.back()->text(), "(12)");
    // An average below one star gives no star view, but the count is still shown.
    EXPECT_TRUE(childrenOf<RatingView>(*cards[2]).empty());
    EXPECT_EQ(range.back()->text(), "(3)");

    // A swipe moves the dots; a page index follows the strip's width.
    ASSERT_TRUE(platform::simulatePageSwipe(*strip, +1));
    EXPECT_EQ(view->pageControl()->currentPage(), 1);
    EXPECT_EQ(view->indexOfPage(), 1);
    // 480 is half way between page 1 at 320 and page 2 at 640, the point where rounding up would
    // give 2.
    strip->setContentOffset({480, 0});
    EXPECT_EQ(view->pageControl()->currentPage(), 1) << "1.5 widths is page 1";

    // A second build leaves one of each control.
    view->setCellsData(cell);
    // The four are the strip, the page dots, the title label and the shop-all button. A rebuild
    // that kept the old ones would give more.
    EXPECT_EQ(view->subviews().size(), 4u);
    // The dots stood on page 1 before, so this also shows that a rebuild goes back to the start.
    EXPECT_EQ(view->pageControl()->currentPage(), 0);
    EXPECT_FALSE(view->violatorView()) << "no badge";

    // A carousel without products still builds its strip and page dots, with zero width and zero
    // pages.
    auto empty = build<VerticleCarouselView>(carouselCell("ProductCardCarouselPriceVert", {}), {0, 0, 320, 600});
    EXPECT_EQ(empty->scrollView()->contentSize().width, 0);
    EXPECT_EQ(empty->pageControl()->numberOfPages(), 0);
}

TEST_F(CarouselTest, VerticalTagLineAndBadgeRules) {
    auto noTag = R"({"Identity": "K3", "TopLine": "No tag", "Pricing": {"Tier1": "$5.00"}})";
    // The type is matched in both spellings, "TagLine" and "Tagline", and both must give the same
    // cards.
    for (const char* type : {"ProductCardCarouselTagLineVert", "ProductCardCarouselTaglineVert"}) {
        SCOPED_TRACE(type);
        auto view = build<VerticleCarouselView>(carouselCell(type, {productJson(1), noTag}), {0, 0, 320, 600});
        auto cards = childrenOf<ProductCardView>(*view->scrollView());
        auto with = labelsOf(*cards[0]);
        ASSERT_EQ(with.size(), 3u);
        EXPECT_EQ(with[2]->text(), "Gift ready");
        // The tag line sits under the price: 20 points of price height and a gap of 10.
        EXPECT_EQ(with[2]->frame().y, with[1]->frame().y + 20 + 10);
        // The second product has a price of "$5.00", yet without a tag line its price is left out
        // as well.
        EXPECT_EQ(labelsOf(*cards[1]).size(), 1u) << "image and title only";
    }
    auto other = build<VerticleCarouselView>(carouselCell("ProductCardCarouselPromoBadgeVert", {productJson(1)}),
                                             {0, 0, 320, 600});
    // A vertical type that is none of the price, rating or tag-line kinds keeps just the title
    // label, although the product has all three values.
    EXPECT_EQ(labelsOf(*childrenOf<ProductCardView>(*other->scrollView())[0]).size(), 1u);

    struct Badge {
        const char* key;
        const char* text;
        std::size_t colors;
        std::vector<std::string> lines;
    };
    // The name and the two drawn lines are separate results: "extras" has a name but two empty
    // lines. An unknown key gives an empty name and a gradient without colours.
    const Badge badges[] = {
        {"todays-special", "TODAY'S SPECIAL", 2, {"TODAY'S", "SPECIAL"}},
        {"cust-pick", "CUSTOMER PICK", 2, {"CUSTOMER", "PICK"}},
        {"this-day-only", "THIS DAY ONLY", 2, {"THIS DAY", "ONLY"}},
        {"extras", "EXTRAS", 2, {"", ""}},
        {"nonsense", "", 0, {"", ""}},
    };
    for (const auto& b : badges) {
        SCOPED_TRACE(b.key);
        EXPECT_EQ(VerticleCarouselView::flagName(b.key), b.text);
        auto view = std::make_shared<VerticleCarouselView>(Rect{0, 0, 320, 600});
        // The flag goes in before setCellsData, which makes the badge during the build.
        view->setFlagName(std::string(b.key));
        view->setCarouselType(std::string("ProductCardCarouselPriceVert"));
        view->setCellsData(carouselCell("ProductCardCarouselPriceVert", {productJson(1)}));
        auto badge = view->violatorView();
        // Even the unknown key makes a badge view with its two labels; it takes an unset flag, as
        // in the strip test above, to have none.
        ASSERT_TRUE(badge);
        ASSERT_EQ(badge->sublayers().size(), 1u);
        EXPECT_EQ(badge->sublayers()[0].colors.size(), b.colors);
        auto lines = labelsOf(*badge);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]->text(), b.lines[0]);
        EXPECT_EQ(lines[1]->text(), b.lines[1]);
    }
}

class CarouselTapTest : public browsetest::BrowseTest {
protected:
    // The product page is not on the navigation stack itself but is the first child of a container
    // screen. Returns null when another kind of screen is on top or the container is empty, so
    // callers assert before using it.
    std::shared_ptr<PDPViewController> productPageOnTop() {
        auto container = top<iPadOrientationContainerViewController>(0);
        if (!container || container->childViewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<PDPViewController>(container->childViewControllers().front());
    }
};

TEST_F(CarouselTapTest, CardAndHeaderTapsReachTheFacade) {
    loadInitPage(); // the visitor id the link-click tag needs
    auto page = home();
    long item = itemOfType(*page, "ProductCardCarouselRating");
    // widgetAs scrolls the item into sight first, because the page makes cells just around what is
    // visible.
    auto carousel = widgetAs<ProductCarouselView>(*page, item);
    ASSERT_TRUE(carousel);
    // 4098 is 4096 + 2, the third card.
    auto third = std::dynamic_pointer_cast<ProductCardView>(carousel->scrollView()->viewWithTag(4098));
    ASSERT_TRUE(third);
    auto tap = std::dynamic_pointer_cast<platform::TapGestureRecognizer>(third->gestureRecognizers().front());
    ASSERT_TRUE(tap->simulateTap());
    // The tap starts requests; the product screen is looked at after they have been answered.
    settle();
    auto pdp = productPageOnTop();
    ASSERT_TRUE(pdp);
    // The product identity travels from the card's webPID through the facade to the product page's
    // term.
    EXPECT_EQ(pdp->term(), third->webPID().value_or(""));
    EXPECT_EQ(pdp->productType(), "Simple");
    EXPECT_EQ(pdp->slug(), "slug");
    // The link-click tag carries the carousel's title. At least one is asked for, since other tags
    // may hold the same word.
    EXPECT_GE(collectorTagsWith("SPOTLIGHT"), 1u);
    // Back to the root, so that the depth of 2 below means the root and one newly opened page.
    nav(0)->popToRootViewController(false);

    // The header opens the widget's shop-all page ("/c/spotlight/spotlight").
    ASSERT_TRUE(carousel->headerButton()->simulateTap());
    settle();
    EXPECT_EQ(depth(0), 2u);
    nav(0)->popToRootViewController(false);

    auto vertical = widgetAs<VerticleCarouselView>(*page, itemOfType(*page, "ProductCardCarouselPriceVert"));
    ASSERT_TRUE(vertical);
    ASSERT_TRUE(vertical->shopAllButton()->simulateTap());
    settle();
    EXPECT_EQ(depth(0), 2u);
    nav(0)->popToRootViewController(false);
    auto card = std::dynamic_pointer_cast<ProductCardView>(vertical->scrollView()->viewWithTag(4096));
    // The first recognizer on the card is its tap; the cast gives null, and the test fails, if
    // that changes.
    ASSERT_TRUE(std::dynamic_pointer_cast<platform::TapGestureRecognizer>(card->gestureRecognizers().front())->simulateTap());
    settle();
    ASSERT_TRUE(productPageOnTop());
    EXPECT_EQ(productPageOnTop()->term(), card->webPID().value_or(""));
}

// The page id is the last part of the path with its percent codes decoded: "shop/Kitchen%20Tools"
// gives "Kitchen Tools". The second argument is the fewest parts accepted, 1 for the horizontal
// class and 2 for the vertical, so "home" opens a page from the first and not from the second. An
// empty last part, as in "shop/", opens nothing.
TEST(ShopAllRule, BothClassesOpenOnlyANamedPage) {
    struct Case {
        std::optional<std::string> shopAll;
        std::optional<std::string> horizontal, vertical;
    };
    const Case cases[] = {
        {"shop/home-decor/id-123", "id-123", "id-123"},
        {"shop/Kitchen%20Tools", "Kitchen Tools", "Kitchen Tools"},
        {"home", "home", std::nullopt},
        {"shop/", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(browsetext::shopAllPageId(c.shopAll, 1), c.horizontal) << c.shopAll.value_or("(none)");
        EXPECT_EQ(browsetext::shopAllPageId(c.shopAll, 2), c.vertical) << c.shopAll.value_or("(none)");
    }
}

} // namespace

namespace browsetest {
namespace {

class PageDumpTest : public BrowseTest {};

// The dump reads each widget cell as its kind and frame, then what a shopper
// reads in it; strips show only the cards scrolled into sight.
TEST_F(PageDumpTest, TheHomePageReadsAsItsWidgets) {
    // Lets the answers in and the spinner stop before the screen is read.
    settlePages();
    std::string dump = platform::describeScreen();
    // Several of these texts span lines with their indents, so they check order and nesting as
    // well as the words.
    for (const char* want : {"cell \"BreadBox at 576,0 192x384\"\n              section \"Departments\"\n              row \"Jewelry (",
                             "cell \"ProductCardCarouselRating at 0,384 768x192\"\n              button \"SPOTLIGHT\"\n",
                             "card \"Signature Copper Pendant | $24.95 | 4 stars | (12)\"\n              card \"Weekend Walnut "
                             "Pendant | $19.95 | (3)\"\n              card \"Classic Stoneware Pendant | $20.00\"\n              "
                             "(2 more out of sight)",
                             "card \"Signature Ceramic Band | $67.95 | New this season\""})
        EXPECT_NE(dump.find(want), std::string::npos) << want << "\n" << dump;

    auto page = home();
    // Moves to 400 points before the end of the content; the layout call then makes the cells for
    // that place.
    page->mCollectionView()->setContentOffset({0, page->mCollectionView()->contentSize().height - 400});
    page->mCollectionView()->layoutIfNeeded();
    std::shared_ptr<VerticleCarouselView> vertical;
    // Stops at the first vertical strip headed "Host Picks". Asking for an item may scroll the
    // page to it, so the search also brings the strip into sight for the dump.
    for (long i = 0; i < itemCount(*page) && !vertical; ++i)
        if (auto v = widgetAs<VerticleCarouselView>(*page, i); v && v->header() == "Host Picks") vertical = v;
    ASSERT_TRUE(vertical);
    ASSERT_TRUE(platform::simulatePageSwipe(*vertical->scrollView(), +1));
    // The dump is a text taken at one moment, so it is read again after the swipe: one of six
    // cards is in sight, which leaves 5 out of sight on page 2.
    dump = platform::describeScreen();
    for (const char* want : {"text \"HOST PICKS\"\n              card \"Signature Copper Pendant | $24.95 | A shopper favorite\"\n"
                             "              (5 more out of sight)\n              (page 2 of 6)\n              button \"Shop All >\"",
                             "cell \"CountdownClock at 192,2304 192x192\"\n"})
        EXPECT_NE(dump.find(want), std::string::npos) << want << "\n" << dump;
}

} // namespace
} // namespace browsetest
