/*
 * Builds product cards from small inline dictionaries and checks what the model derives from them:
 * the runs of the price label, the badge colour, the slug and the final link addresses. The first
 * three tests walk a table of inputs and expected results, and the input's description is traced
 * so that a failing row can be told from its neighbours. The last test takes one card through
 * dictionaryRepresentation, copy and archive, each of which carries a different set of fields.
 * Cards are built directly, with no fixture, server or run loop.
 */
#include <gtest/gtest.h>

#include "Model/KVTProducts.h"
#include "Model/ModelTestValues.h"

using platform::AttributedString;
using platform::Color;
using platform::TextAttributes;
using platform::Value;

namespace {

// The selling price is red as soon as Tier2 holds a price, even where Tier2 itself is not shown,
// and dark when there is none.
const Color kRed = Color::rgba(1, 0, 0);
const Color kDark = Color::rgba(0, 0, 0);

} // namespace

TEST(ProductCard, PriceLabel) {
    struct Case {
        Value pricing;
        // An empty optional means that the label has to be absent, which is not the same as a
        // label without runs.
        std::optional<std::vector<AttributedString::Run>> runs;
    };
    // Tier1 "$19.99" with Tier2 "$29.99" gives "$19.99" and two spaces in red, then "$29.99" with
    // no colour. When Tier1 is a range, the second run is dropped but the first stays red. The two
    // trailing spaces remain even when nothing follows them.
    const Case cases[] = {
        {dict({{"Tier1", "$19.99"}, {"Tier2", "$29.99"}}),
         std::vector<AttributedString::Run>{{"$19.99  ", {kRed}}, {"$29.99", {std::nullopt, 1}}}},
        {dict({{"Tier1", "$19.99 - $24.99"}, {"Tier2", "$29.99"}}),
         std::vector<AttributedString::Run>{{"$19.99 - $24.99  ", {kRed}}}},
        {dict({{"Tier1", "$19.99"}}), std::vector<AttributedString::Run>{{"$19.99  ", {kDark}}}},
        {dict({{"Tier1", "$19.99 - $24.99"}}), std::vector<AttributedString::Run>{{"$19.99 - $24.99  ", {kDark}}}},
        // A JSON null through the GET client is no compared price.
        {dict({{"Tier1", "$19.99"}, {"Tier2", "null"}}), std::vector<AttributedString::Run>{{"$19.99  ", {kDark}}}},
        // No selling price: no label rather than a "(null)" text.
        {dict({{"Tier2", "$29.99"}}), std::nullopt},
        {dict({{"Tier1", "null"}}), std::nullopt},
        {Value(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pricing.description());
        auto card = KVTProducts::modelObjectWithDictionary(dict({{"Pricing", c.pricing}}));
        // A pricing object has to exist even for a nil Pricing; only its label may be missing.
        ASSERT_TRUE(card->pricing);
        const auto& label = card->pricing->formatedPriceLabel;
        // This has to stop the test on a mismatch, because c.runs is dereferenced below whenever
        // the label has a value.
        ASSERT_EQ(label.has_value(), c.runs.has_value());
        if (label) {
            EXPECT_EQ(label->runs(), *c.runs);
        }
    }
}

TEST(ProductCard, BadgeColour) {
    struct Case {
        Value flag;
        // Clear and empty differ: a flag with no class name, or a blank one, is clear, while a
        // card without a flag has no colour value.
        std::optional<Color> color;
    };
    // The fallback for a class name that the model does not know.
    const Color blue = Color::rgba(0.0, 0.816, 1.0);
    // The names come in upper, mixed and lower case, and each known one has to reach its own
    // colour rather than the blue fallback.
    const Case cases[] = {
        {dict({{"ClassName", "SOLD-OUT"}}), Color::rgba(0.549, 0.549, 0.549)},
        {dict({{"ClassName", "Clearance"}}), Color::rgba(1.0, 0.137, 0.031)},
        {dict({{"ClassName", "todays-special"}}), Color::rgba(1.0, 0.137, 0.22)},
        {dict({{"ClassName", "show-stopper"}}), Color::rgba(0.988, 0.498, 0.855)},
        {dict({{"ClassName", "kvt-event"}}), Color::rgba(0.0, 0.816, 0.0)},
        {dict({{"ClassName", "daily-fix"}}), Color::rgba(0, 0, 0)},
        {dict({{"ClassName", "something-new"}}), blue},
        {dict({{"ClassName", ""}}), Color::clear()},
        {dict({{"Name", "New"}}), Color::clear()},
        // A card without a flag derives no colour at all.
        {Value(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag.description());
        auto card = KVTProducts::modelObjectWithDictionary(dict({{"Flag", c.flag}}));
        ASSERT_TRUE(card->flag);
        EXPECT_EQ(card->flag->color, c.color);
    }
}

TEST(ProductCard, Slug) {
    struct Case {
        Value card;
        std::string slug;
    };
    // The slug is the path component before the last, percent-decoded and without the query:
    // "/products/blue%20mug/77?x=1" gives "blue mug". In "/123456" that component is the root,
    // hence "/". A missing link, a missing Uri or one that does not parse gives the literal
    // "slug".
    const Case cases[] = {
        {dict({{"ProductLink", dict({{"Uri", "/products/some-name/123456"}})}}), "some-name"},
        {dict({{"ProductLink", dict({{"Uri", "https://shop.example.com/products/blue%20mug/77?x=1"}})}}), "blue mug"},
        {dict({{"ProductLink", dict({{"Uri", "/123456"}})}}), "/"},
        {dict({{"ProductLink", dict({{"Type", "Product"}})}}), "slug"},
        {dict({{"ProductLink", dict({{"Uri", "not a url/with spaces/1"}})}}), "slug"},
        {dict({{"Identity", "1"}}), "slug"},
        {Value(), "slug"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card.description());
        EXPECT_EQ(KVTProducts::modelObjectWithDictionary(c.card)->getSlug(), c.slug);
    }
}

TEST(ProductCard, LinksAreAbsoluteAndTheImageGetsTheGridRecipe) {
    auto card = KVTProducts::modelObjectWithDictionary(
        dict({{"ImageLink", dict({{"Uri", "//images.example.com/is/image/x/A1?$#RECIPE#$&r=#RECIPE#"}})},
              {"ProductLink", dict({{"Uri", "http://shop.example.com/products/a/1?next=http://x"}, {"Type", "P"}})}}));
    EXPECT_EQ(card->imageLink->uri, "https://images.example.com/is/image/x/A1?$prodGrid$&r=prodGrid");
    EXPECT_EQ(card->productLink->uri, "https://shop.example.com/products/a/1?next=https://x");
    EXPECT_EQ(card->productLink->type, "P");

    auto plain = KVTProducts::modelObjectWithDictionary(dict({{"ImageLink", dict({{"Uri", "http://a.example.com/b.jpg"}})}}));
    EXPECT_EQ(plain->imageLink->uri, "https://a.example.com/b.jpg");

    // No image link: no uri, so the placeholder shows.
    auto none = KVTProducts::modelObjectWithDictionary(dict({{"Identity", "1"}}));
    // The link object exists even without an ImageLink key, so callers test its uri and not the
    // object.
    ASSERT_TRUE(none->imageLink);
    EXPECT_FALSE(none->imageLink->uri);
}

TEST(ProductCard, RepresentationArchiveAndCopyCoverTheirOwnSubsets) {
    auto card = KVTProducts::modelObjectWithDictionary(dict({{"TopLine", "Mug"},
                                                             {"Pricing", dict({{"Tier1", "$5"}, {"Tier2", "$9"}})},
                                                             {"Identity", "A1"},
                                                             {"ProductLink", dict({{"Uri", "/products/mug/A1"}})},
                                                             {"Callouts", dict({{"Type", "New"}})},
                                                             {"Categories", Value::array({Value("x"), dict({{"Id", "7"}})})},
                                                             {"Brand", dict({{"Id", "B"}})},
                                                             {"Flag", dict({{"Name", "Sale"}, {"ClassName", "clearance"}})},
                                                             {"Note", "note"},
                                                             {"Pacelet", "3 easy pays"}}));
    ASSERT_EQ(card->callouts.size(), 1u);
    // The plain text "x" is skipped and only the dictionary becomes a category. Callouts, given as
    // one dictionary instead of an array, still makes a list of one.
    ASSERT_EQ(card->categories.size(), 1u);
    EXPECT_EQ(card->categories.last()->id, "7");

    auto rep = card->dictionaryRepresentation();
    for (const char* key : {"ProductLink", "Callouts", "Categories", "Brand", "Flag"})
        EXPECT_FALSE(rep.asDictionary().contains(key)) << key;
    // ImageLink and Rating were not in the input, yet their keys are written.
    for (const char* key : {"TopLine", "Pricing", "ImageLink", "Identity", "Rating", "Note", "Pacelet"})
        EXPECT_TRUE(rep.asDictionary().contains(key)) << key;

    // Set by hand to tell the two routes apart: copy keeps type, the archive round trip loses it.
    card->type = "Simple";
    auto copy = card->copy();
    EXPECT_EQ(copy->topLine, "Mug");
    EXPECT_EQ(copy->type, "Simple");
    EXPECT_EQ(copy->flag->name, "Sale");
    EXPECT_EQ(copy->pricing->tier2, "$9");
    EXPECT_EQ(copy->getSlug(), "mug");
    EXPECT_FALSE(copy->callouts.isPresent());
    EXPECT_FALSE(copy->categories.isPresent());
    EXPECT_FALSE(copy->brand);
    EXPECT_FALSE(copy->note);
    // The label and the colour are neither copied nor derived again, although the tiers and the
    // flag's name are there.
    EXPECT_FALSE(copy->pricing->formatedPriceLabel);
    EXPECT_FALSE(copy->flag->color);

    auto back = KVTProducts::unarchiveObject(card->archive());
    EXPECT_TRUE(card->archive().asDictionary().contains("Note"));
    EXPECT_FALSE(back->note); // archived but not read back
    EXPECT_EQ(back->flag->className, "clearance");
    EXPECT_EQ(back->productLink->uri, card->productLink->uri);
    EXPECT_FALSE(back->type);
}
