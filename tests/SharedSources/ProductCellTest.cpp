// The grid tile: which detail row shows what, on a tablet and on a phone.
#include <gtest/gtest.h>

#include "Model/KVTProducts.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/FrontScreen.h"
#include "Product/FavoritesManager.h"
#include "SharedSources/Features/ProductGrid/Grid/GridHeaderView.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewCell.h"
#include "Foundation/SmallViews.h"
#include "support/TestSupport.h"

namespace {

using platform::Value;

class ProductCellTest : public kvttest::PlatformTest {
protected:
    // FavoritesManager is one shared instance, so favourites set by one test could show as filled
    // hearts in the next. Passing nullopt puts the list back to unset.
    void TearDown() override {
        FavoritesManager::sharedInstance().setFavoriteArray(std::nullopt);
        PlatformTest::TearDown();
    }
    // The Pacelet and Note keys are left out altogether when not wanted, but Rating is there in
    // both cases with a count of 12.7. An unrated product differs only in its average of "0", so
    // it is the average that decides whether stars show.
    static std::shared_ptr<KVTProducts> product(bool pays, bool rated, const std::string& note) {
        Value d = Value::dictionary({{"Identity", "K1"}, {"TopLine", "Linen Quilt"}, {"MoreColors", "More Colors Available"},
                                     {"Pricing", Value::dictionary({{"Tier1", "$49.95"}})}});
        if (pays) d.setObject("Pacelet", Value("4 Easy Pays of $12.49"));
        d.setObject("Rating", Value::dictionary({{"Average", rated ? "4.5" : "0"}, {"Count", "12.7"}}));
        if (!note.empty()) d.setObject("Note", Value(note));
        return KVTProducts::modelObjectWithDictionary(d);
    }
};

TEST_F(ProductCellTest, DetailRowsFillInOrderAndMoreColorsTakesTheNextFreeOneOnAPhone) {
    // The eight rows are all the combinations of payment, rating and note. What a product lacks
    // takes no row, so the next detail moves up: a payment and "Hot" without a rating give the
    // payment in row 1, the note in row 2 and more colours in row 3.
    struct Case {
        bool pays, rated;
        std::string note;
        std::vector<std::string> rows; // "pay", "rate", "note", "more"
    } cases[] = {
        {true, true, "Free Shipping", {"pay", "rate", "note"}},
        {true, true, "", {"pay", "rate", "more"}},
        {true, false, "Hot", {"pay", "note", "more"}},
        {true, false, "", {"pay", "more"}},
        {false, true, "Hot", {"rate", "note", "more"}},
        {false, true, "", {"rate", "more"}},
        {false, false, "Hot", {"note", "more"}},
        {false, false, "", {"more"}},
    };
    for (bool phone : {false, true}) {
        platform::Device::current().setIdiom(phone ? platform::Idiom::Phone : platform::Idiom::Tablet);
        for (const auto& c : cases) {
            auto cell = ProductCollectionViewCell::loadFromNib();
            ASSERT_TRUE(cell);
            // A reused cell: the previous product's rows must not show through.
            cell->setupCell(product(true, true, "Free Shipping"));
            cell->setupCell(product(c.pays, c.rated, c.note));
            std::vector<std::string> rows = c.rows;
            // The table is written for the phone. A tablet keeps more colours out of the detail
            // rows, so the trailing entry is dropped.
            if (!phone && rows.back() == "more") rows.pop_back();
            const std::shared_ptr<platform::Label> texts[] = {cell->textValue1, cell->textValue2, cell->textValue3};
            // Row 3 has no star view: only the payment can come before the rating, so stars land
            // in row 1 or 2 and the null entry is not dereferenced below.
            const std::shared_ptr<platform::View> views[] = {cell->viewRow1, cell->viewRow2, nullptr};
            const std::shared_ptr<platform::Label> counts[] = {cell->viewRow1Text, cell->viewRow2Text, nullptr};
            std::string label = std::string(phone ? "phone " : "tablet ") + (c.pays ? "pay " : "") + (c.rated ? "rate " : "") + c.note;
            for (std::size_t i = 0; i < 3; ++i) {
                std::string kind = i < rows.size() ? rows[i] : "";
                bool stars = kind == "rate";
                if (views[i]) {
                    EXPECT_EQ(views[i]->isHidden(), !stars) << label << " row " << i;
                }
                if (stars) {
                    EXPECT_EQ(counts[i]->text(), " (12)");
                    // Exactly one is expected: the first setupCell above also showed stars, in row
                    // 2, and a rating view left there would make two when this product's stars use
                    // the same row.
                    std::size_t ratingViews = 0;
                    for (const auto& sub : views[i]->subviews()) ratingViews += std::dynamic_pointer_cast<RatingView>(sub) != nullptr;
                    EXPECT_EQ(ratingViews, 1u) << label;
                }
                // A star row expects empty text here, since its count sits in a label of its own.
                // Notes are expected in capitals.
                std::string text = kind == "pay" ? "4 Easy Pays of $12.49"
                                 : kind == "note" ? (c.note == "Hot" ? "HOT" : "FREE SHIPPING")
                                 : kind == "more" ? "More Colors Available" : "";
                EXPECT_EQ(texts[i]->text(), text) << label << " row " << i;
                EXPECT_EQ(texts[i]->isHidden(), text.empty()) << label << " row " << i;
            }
            // A full tile on a phone, and every tablet tile, shows more colours in its own label.
            bool ownLabel = !phone || (c.rows.size() == 3 && c.rows.back() == "note");
            EXPECT_EQ(cell->moreColors->text(), ownLabel ? "More Colors Available" : "") << label;
            EXPECT_EQ(cell->topLineLabel->text(), "Linen Quilt");
            EXPECT_EQ(cell->priceLabel->text().find("$49.95"), 0u) << cell->priceLabel->text();
        }
    }
}

// A shopper reads the tile: stars as stars, the compared price as struck out,
// nothing for what is empty.
TEST_F(ProductCellTest, TheTileReadsAsAShopperSeesIt) {
    Value d = Value::dictionary({{"Identity", "K1"}, {"TopLine", "Luxe Velvet Band"}, {"MoreColors", "More Colors Available"},
                                 {"Pacelet", "4 Easy Pays of $69.74"},
                                 {"Pricing", Value::dictionary({{"Tier1", "$278.95"}, {"Tier2", "$303.00"}})},
                                 {"Rating", Value::dictionary({{"Average", "4.5"}, {"Count", "310"}})}});
    auto cell = ProductCollectionViewCell::loadFromNib();
    cell->setupCell(KVTProducts::modelObjectWithDictionary(d));
    // Parts are joined by " | ", and the tildes mark the struck-out Tier2 price that follows
    // Tier1.
    EXPECT_EQ(platform::readableText(cell),
              "\u2661 | Luxe Velvet Band | $278.95 ~~$303.00~~ | 4 Easy Pays of $69.74 | 4.5 stars | (310) | More Colors Available");
    ASSERT_TRUE(cell->priceLabel->attributedText());
    EXPECT_EQ(cell->priceLabel->attributedText()->runs().back().attributes.strikethroughStyle, 1);

    // The whole Pricing dictionary is replaced, so Tier2 is gone. The same cell is used again:
    // neither the struck price nor the payment text may remain, an empty Pacelet must leave no
    // empty part between bars, and an average of 1 reads "1 star".
    d.setObject("Pricing", Value::dictionary({{"Tier1", "$49.95"}}));
    d.setObject("Rating", Value::dictionary({{"Average", "1"}, {"Count", "2"}}));
    d.setObject("Pacelet", Value(""));
    cell->setupCell(KVTProducts::modelObjectWithDictionary(d));
    EXPECT_EQ(platform::readableText(cell), "\u2661 | Luxe Velvet Band | $49.95 | 1 star | (2) | More Colors Available");
}

TEST_F(ProductCellTest, NotesFlagsAndTheHeart) {
    // The note is compared whole but without regard to case: "fREE shipping" is red, while one
    // added "!" gives the other colour.
    EXPECT_EQ(ProductCollectionViewCell::getNoteColor("fREE shipping"), platform::Color::red_());
    EXPECT_EQ(ProductCollectionViewCell::getNoteColor("Free Shipping!"), platform::Color::rgba(236 / 255.0, 137 / 255.0, 40 / 255.0));
    // The fraction is cut off, not rounded: 12.9 gives 12. Zero is still written out.
    EXPECT_EQ(ProductCollectionViewCell::setRatingCount(12.9), " (12)");
    EXPECT_EQ(ProductCollectionViewCell::setRatingCount(0), " (0)");

    auto cell = ProductCollectionViewCell::loadFromNib();
    Value flagged = Value::dictionary({{"Identity", "K1"}, {"Flag", Value::dictionary({{"Name", "Today's Special"}, {"ClassName", "todays-special"}})}});
    cell->setupCell(KVTProducts::modelObjectWithDictionary(flagged));
    EXPECT_EQ(cell->callout->text(), " TODAY'S SPECIAL  ");
    // This flag has a ClassName but no Name, so the callout is empty; the previous flag's text
    // must not stay on the reused cell.
    cell->setupCell(KVTProducts::modelObjectWithDictionary(Value::dictionary({{"Identity", "K2"}, {"Flag", Value::dictionary({{"ClassName", "clearance"}})}})));
    EXPECT_EQ(cell->callout->text(), "");
    // A missing product leaves an empty tile.
    cell->setupCell(nullptr);
    EXPECT_EQ(cell->topLineLabel->text(), "");
    EXPECT_TRUE(cell->textValue1->isHidden());

    // The list is filled before the cell is set up again; the heart is then selected because the
    // product's Identity, K1, is on it.
    FavoritesManager::sharedInstance().setFavoriteArray(std::vector<std::string>{"K1"});
    cell->setupCell(KVTProducts::modelObjectWithDictionary(flagged));
    EXPECT_TRUE(cell->btnFavorite->isSelected());
    // Counts the calls, so that the tap below is shown to reach the delegate exactly once while
    // the heart goes from selected to unselected.
    struct Delegate : ProductCollectionViewCellDelegate {
        int taps = 0;
        void btnFavoriteTapped(platform::Control&) override { ++taps; }
    };
    auto delegate = std::make_shared<Delegate>();
    cell->setDelegate(delegate);
    ASSERT_TRUE(cell->btnFavorite->simulateTap());
    EXPECT_FALSE(cell->btnFavorite->isSelected());
    EXPECT_EQ(delegate->taps, 1);
}

TEST_F(ProductCellTest, HeadersComeFromTheDevicesNib) {
    auto& device = platform::Device::current();
    EXPECT_STREQ(GridHeaderView::nibNameForDevice(), "GridHeaderViewIpad");
    device.setIdiom(platform::Idiom::Phone);
    device.setOrientation(platform::Orientation::LandscapeLeft);
    EXPECT_STREQ(GridHeaderView::nibNameForDevice(), "GridHeaderViewiPhone6") << "the longer side is the height";
    device.reset();
    // The phone's nib follows the screen height; the tablet ignores it.
    const struct {
        // 667 still gets the iPhone6 nib, while 667.5 already gives iPhone6p. A tablet gets its
        // own nib even at 568, a height that means GridHeaderView on a phone.
        bool tablet;
        double height;
        const char* nib;
    } screens[] = {{false, 480, "GridHeaderView"},         {false, 568, "GridHeaderView"},
                   {false, 667, "GridHeaderViewiPhone6"},  {false, 736, "GridHeaderViewiPhone6p"},
                   {false, 667.5, "GridHeaderViewiPhone6p"}, {true, 568, "GridHeaderViewIpad"},
                   {true, 1024, "GridHeaderViewIpad"}};
    for (const auto& screen : screens)
        EXPECT_STREQ(GridHeaderView::nibNameFor(screen.tablet, screen.height), screen.nib) << screen.height;
    auto header = GridHeaderView::initWithFrame({0, 0, 1024, 44});
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame(), (platform::Rect{0, 0, 1024, 44}));
    struct Delegate : GridHeaderDelegate {
        std::shared_ptr<platform::BarButtonItem> sender;
        void btnSortFilterTapped(const std::shared_ptr<platform::BarButtonItem>& s) override { sender = s; }
    };
    auto delegate = std::make_shared<Delegate>();
    header->setDelegate(delegate);
    ASSERT_TRUE(header->button->simulateTap());
    // The tap is made on the button inside the header, but the delegate receives the bar button
    // item, filterbarButton, as the sender.
    EXPECT_EQ(delegate->sender, header->filterbarButton);

    // A nib that holds another kind of view gives no header.
    platform::Nib::registerView("NoResultsHeaderView", [] { return std::make_shared<platform::View>(); });
    EXPECT_FALSE(NoResultsHeaderView::initWithFrame({0, 0, 10, 10}));
    // The registration is not tied to this test's objects; left in place, the plain view could
    // stand in for the nib in later tests.
    platform::Nib::clear();
}

} // namespace
