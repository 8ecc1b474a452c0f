/*
 * Feeds small XML fragments through XMLReader and checks what SimpleProduct derives from them:
 * prices, the third line, badges, image addresses, alternate images, names and ids. Most cases go
 * through product(), which wraps the given elements into a feed with one product, parses it, lists
 * it and builds a SimpleProduct from the first entry. The price and badge rules are held in tables
 * whose rows carry their own XML, and that XML is also the failure message. The tests share no
 * changing state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "Foundation/XMLReader.h"
#include "LiveTV/SimpleProduct.h"

using platform::Value;

namespace {

// The first product of a <Products> feed made of the given elements.
SimpleProduct product(const std::string& inner) {
    // The parsed root holds the outermost element under its own name, which is why "Products" is
    // looked up before the list is taken.
    Value root = XMLReader::dictionaryForXMLString("<Products><SimpleProduct>" + inner + "</SimpleProduct></Products>");
    auto list = SimpleProduct::listIn(root.objectOrNilForKey("Products"));
    EXPECT_EQ(list.size(), 1u) << inner;
    // EXPECT_EQ reports a wrong size but lets the function run on, and front() on an empty vector
    // is undefined, so an empty list yields a product built from a null Value.
    return SimpleProduct(list.empty() ? Value() : list.front());
}

// A printf format whose three placeholders must stay in the order price, minimum, maximum, because
// tier1() passes its arguments that way.
const char* kTiers = "<Tier1><Label>KVT Price</Label><Price>%s</Price><MinPrice>%s</MinPrice><MaxPrice>%s</MaxPrice></Tier1>";

std::string tier1(const char* p, const char* lo, const char* hi) {
    // The markup takes about 100 characters, so three short prices fit easily. Much longer values
    // would be cut off by snprintf and leave Tier1 unclosed.
    char buf[256];
    std::snprintf(buf, sizeof buf, kTiers, p, lo, hi);
    return buf;
}

} // namespace

TEST(SimpleProductTest, ListsAcceptOneOrManyProductsAndSkipOtherValues) {
    Value one = XMLReader::dictionaryForXMLString("<Products><SimpleProduct><WebPID>A1</WebPID></SimpleProduct></Products>");
    Value two = XMLReader::dictionaryForXMLString(
        "<Products><SimpleProduct><WebPID>A1</WebPID></SimpleProduct><SimpleProduct><WebPID>B2</WebPID></SimpleProduct></Products>");
    EXPECT_EQ(SimpleProduct::listIn(one.objectOrNilForKey("Products")).size(), 1u);
    auto list = SimpleProduct::listIn(two.objectOrNilForKey("Products"));
    // ASSERT stops the test here, since list[1] below would read past the end of a shorter list.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(SimpleProduct(list[1]).productId(), "B2");
    EXPECT_TRUE(SimpleProduct::listIn(Value("text")).empty());
    EXPECT_TRUE(SimpleProduct::listIn(Value()).empty());
}

TEST(SimpleProductTest, PriceLines) {
    using Kind = SimpleProduct::PriceLine::Kind;
    // Equal minimum and maximum give one price; 19.99 and 29.99 give "$19.99 - $29.99". A Tier2
    // price turns the line red when it is higher: 24.99 against 19.99 also fills compareAt, while
    // 34.99 against the range leaves compareAt empty.
    struct Case {
        std::string xml;
        Kind kind;
        std::string text, compareAt;
        bool red;
    } cases[] = {
        {tier1("19.99", "19.99", "19.99"), Kind::Single, "$19.99", "", false},
        {tier1("19.99", "19.99", "29.99"), Kind::Single, "$19.99 - $29.99", "", false},
        {tier1("19.99", "19.99", "19.99") + "<Tier2><Price>24.99</Price></Tier2>", Kind::ReducedPrice, "$19.99", "$24.99", true},
        {tier1("19.99", "19.99", "29.99") + "<Tier2><Price>34.99</Price></Tier2>", Kind::ReducedRange, "$19.99 - $29.99", "", true},
        // A compare-at price that is not higher is no reduction.
        {tier1("19.99", "19.99", "19.99") + "<Tier2><Price>19.99</Price></Tier2>", Kind::Single, "$19.99", "", false},
        {tier1("19.99", "19.99", "19.99") + "<Tier2><Price>9.99</Price></Tier2>", Kind::Single, "$19.99", "", false},
        {"", Kind::Single, "", "", false},
    };
    for (const auto& c : cases) {
        auto line = product(c.xml).priceLine();
        EXPECT_EQ(line.kind, c.kind) << c.xml;
        EXPECT_EQ(line.text, c.text) << c.xml;
        EXPECT_EQ(line.compareAt, c.compareAt) << c.xml;
        EXPECT_EQ(line.red, c.red) << c.xml;
    }
    // The caption "KVT Price" is the Label inside kTiers, not a text of the class.
    EXPECT_EQ(product(tier1("5.00", "5.00", "5.00")).captionedPrice(), "KVT Price: $5.00");
    EXPECT_EQ(product(tier1("5.00", "5.00", "5.00")).plainPrice(), "$5.00");
    EXPECT_EQ(product("<WebPID>A</WebPID>").plainPrice(), "") << "no price, no lone $";
    EXPECT_EQ(product("<WebPID>A</WebPID>").captionedPrice(), "") << "no Tier1, no caption";
}

TEST(SimpleProductTest, ThirdLineAndBadge) {
    using Third = SimpleProduct::ThirdLine;
    // One pacelet is no instalment, three are. With both a rating and three pacelets the
    // instalment wins, unless MatrixItemsCount is 2, when the stars are shown. A rating of 0 from
    // 0 reviews shows nothing.
    struct Case {
        std::string xml;
        Third third;
        // Sold Out goes before the flags, and free shipping goes before customer pick even when it
        // is listed second. Letter case is ignored in matching, but a flag's badge keeps the
        // feed's spelling.
        std::optional<SimpleProduct::Badge> badge;
    } cases[] = {
        {"<ReviewInfo AverageRating=\"0\" TotalCount=\"0\"/>", Third::None, std::nullopt},
        {"<PaceletCD>1</PaceletCD>", Third::None, std::nullopt},
        {"<PaceletCD>3</PaceletCD>", Third::Instalment, std::nullopt},
        {"<ReviewInfo AverageRating=\"4.5\" TotalCount=\"12\"/><PaceletCD>3</PaceletCD>", Third::Instalment, std::nullopt},
        {"<ReviewInfo AverageRating=\"4.5\" TotalCount=\"12\"/><PaceletCD>3</PaceletCD><MatrixItemsCount>2</MatrixItemsCount>",
         Third::Stars, std::nullopt},
        {"<ReviewInfo AverageRating=\"4.5\" TotalCount=\"12\"/>", Third::Stars, std::nullopt},
        {"<SoldOut>TRUE</SoldOut><ProductFlags><ProductFlag Label=\"Free Shipping\"/></ProductFlags>", Third::None,
         SimpleProduct::Badge{"Sold Out", true}},
        {"<ProductFlags><ProductFlag Label=\"Customer Pick\"/><ProductFlag Label=\"FREE shipping\"/></ProductFlags>",
         Third::None, SimpleProduct::Badge{"FREE shipping", true}},
        {"<SoldOut>false</SoldOut><ProductFlags><ProductFlag Label=\"customer pick\"/></ProductFlags>", Third::None,
         SimpleProduct::Badge{"customer pick", false}},
        {"<ProductFlags><ProductFlag Label=\"New\"/></ProductFlags>", Third::None, std::nullopt},
    };
    for (const auto& c : cases) {
        auto p = product(c.xml);
        EXPECT_EQ(p.thirdLine(), c.third) << c.xml;
        EXPECT_EQ(p.badge(), c.badge) << c.xml;
    }
    auto rated = product("<ReviewInfo AverageRating=\"4.5\" TotalCount=\"12\"/><PaceletCD>4</PaceletCD>");
    // 4.5 has an exact binary form, so comparing doubles for equality works here.
    EXPECT_EQ(rated.rating(), 4.5);
    EXPECT_EQ(rated.reviewCountText(), "(12)");
    EXPECT_EQ(rated.instalmentText(), "or 4 pacelet payments");
}

TEST(SimpleProductTest, ImagesAndAlternateImages) {
    auto p = product("<ImageName>K1</ImageName><ImageUrl>http://img.test/is/K1?$#RECIPE#$</ImageUrl>"
                     "<Colors><Color ImageName=\"K1\" ImageUrl=\"//img.test/K1?$#RECIPE#$\"/>"
                     "<Color ImageName=\"K1_a\" ImageUrl=\"//img.test/K1_a?$#RECIPE#$\"/></Colors>");
    // The http scheme becomes https, and the #RECIPE# part is replaced while the dollar signs
    // around it stay.
    EXPECT_EQ(p.imageURL("pd150"), "https://img.test/is/K1?$pd150$");
    // With the second argument true the dollar signs go as well: "?$#RECIPE#$" becomes "?pd300".
    EXPECT_EQ(p.imageURL("pd300", true), "https://img.test/is/K1?pd300");
    EXPECT_EQ(p.imageNameForRecipe("pd300"), "K1?pd300");
    auto alts = p.alternateImages("pd300");
    ASSERT_EQ(alts.size(), 1u) << "the main image is dropped";
    EXPECT_EQ(alts[0].objectOrNilForKey("ImageName").asString(), "K1_a");

    auto single = product("<ImageName>K1</ImageName><Colors><Color ImageName=\"K1\"/></Colors>");
    EXPECT_TRUE(single.alternateImages("pd300").empty()) << "every colour is the main image";

    std::string many = "<ImageName>K1</ImageName><Colors>";
    // None of these twelve names equals K1, so the result of 9 comes from the upper limit and not
    // from dropping the main image.
    for (int i = 0; i < 12; ++i) many += "<Color ImageName=\"K1_" + std::to_string(i) + "\"/>";
    EXPECT_EQ(product(many + "</Colors>").alternateImages("pd300").size(), 9u);
    EXPECT_EQ(product("<WebPID>A</WebPID>").imageURL("pd150"), "");
}

TEST(SimpleProductTest, NamesIdsAndVideo) {
    // The ampersand is escaped twice. The XML parser undoes one level, which displayName() returns
    // as it is, and decodedDisplayName() undoes the second.
    auto p = product("<WebPID>K100001</WebPID><ProductName>Salt &amp;amp; Pepper</ProductName>"
                     "<Video><HiVideoUrl>https://v.test/a.m3u8</HiVideoUrl></Video>");
    EXPECT_EQ(p.displayName(), "Salt &amp; Pepper");
    EXPECT_EQ(p.decodedDisplayName(), "Salt & Pepper");
    EXPECT_EQ(p.videoURL(), "https://v.test/a.m3u8");
    EXPECT_TRUE(p.hasPlainProductId());
    // An empty id, and ids with a space or with characters that have a meaning in a URL path or
    // query, do not count as plain.
    for (const char* id : {"", "../x", "K1?a=b", "K 1", "K1/2"})
        EXPECT_FALSE(product(std::string("<WebPID>") + id + "</WebPID>").hasPlainProductId()) << id;
}
