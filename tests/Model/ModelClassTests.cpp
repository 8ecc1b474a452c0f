/*
 * Builds models from small hand-written dictionaries and JSON texts and checks which keys they
 * read, how they convert them and what they hold when input is missing or of the wrong kind. The
 * helpers make the input, modelObjectWithDictionary turns it into an object, and the tests look at
 * its fields or send it on through copy, dictionaryRepresentation or the archive. Much of it rests
 * on one distinction: a field can be absent, or present and empty, and callers can tell these
 * apart. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Model/KVTModels.h"
#include "Model/ModelTestValues.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/ValueJson.h"

using platform::Value;

namespace {

// Parsed JSON yields real booleans and numbers, where a quoted literal in dict yields text. The
// filter test needs both, since "Selected" may arrive either way.
Value typed(const char* json) { return platform::fromJson(nlohmann::json::parse(json)); }

// Fills in the keys of all widget kinds at once, with values that differ from the defaults. A
// field that stays empty was then skipped because of the type, not for want of input. Numbers are
// given as text, so their conversion is tested too. A key a widget kind newly reads belongs here
// as well, or the type table cannot notice it.
Value everyWidgetKey(const char* type) {
    return dict({{"Type", type},
                 {"Name", "n"},
                 {"Title", "t"},
                 {"ShopAll", "/all"},
                 {"FeaturedLinks", Value::array({dict({{"Name", "f"}})})},
                 {"Departments", Value::array({dict({{"Name", "d"}})})},
                 {"BrandGroups", Value::array({dict({{"GroupName", "g"}})})},
                 {"ShopByLinks", Value::array({dict({{"Name", "s"}})})},
                 {"Products", Value::array({dict({{"Identity", "p"}})})},
                 {"NextTake", "36"},
                 {"NextSkip", "12"},
                 {"Sort", "default_Sort"},
                 {"TotalProductCount", "99"},
                 {"Filters", Value::array({dict({{"FilterName", "Brand"}})})},
                 {"Link", dict({{"Uri", "//x.example.com/a"}})},
                 {"RedirectUrl", "/r"},
                 {"RedirectId", "5"},
                 {"RedirectKey", "k"},
                 {"RedirectType", "Product"}});
}

// Puts each widget in a cell of its own with no label or type. An empty list of widgets still
// gives a "Cells" array, so the layout has no cells rather than lacking the key.
std::shared_ptr<KVTPageLayout> page(const char* id, std::vector<Value> widgets) {
    Value::ArrayType cells;
    for (auto& w : widgets) cells.push_back(dict({{"Widget", w}}));
    return KVTPageLayout::modelObjectWithDictionary(dict({{"Layout", dict({{"Id", id}, {"Cells", Value(cells)}})}}));
}

} // namespace

TEST(Widget, TypeDecidesWhichKeysAreRead) {
    struct Case {
        const char* type;
        // Each flag stands for a group of keys. The groups overlap: BreadBox reads its own lists
        // and the carousel keys, so its row has both flags set.
        bool breadBox, paging, web, redirect, carousel;
    };
    const Case cases[] = {
        {"BreadBox", true, false, false, false, true},
        {"ProductCardCarouselPromoBadgeVert", true, false, false, false, true},
        {"ProductCardCarouselPriceVert", true, false, false, false, true},
        {"Grid", false, true, false, false, false},
        {"grid", false, false, false, false, true}, // exact match only: read by the last row
        {"BlankHtml", false, false, true, false, false},
        {"SearchRedirect", false, false, false, true, false},
        {"ProductCardCarouselTaglineVert", false, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto w = KVTWidget::modelObjectWithDictionary(everyWidgetKey(c.type));
        EXPECT_EQ(w->type, c.type);
        EXPECT_EQ(w->departments.isPresent(), c.breadBox);
        EXPECT_EQ(w->featuredLinks.isArray(), c.breadBox);
        EXPECT_EQ(w->brandGroups.isPresent(), c.breadBox);
        // The whole conjunction is compared with the flag: a true flag needs all four values, a
        // false one only that at least one is missing. The filter list is checked separately in
        // the next line.
        EXPECT_EQ(w->nextTake == 36 && w->nextSkip == 12 && w->totalProductCount == 99 && w->sort, c.paging);
        EXPECT_EQ(w->listOfFilters != nullptr, c.paging);
        EXPECT_EQ(w->link != nullptr, c.web);
        EXPECT_EQ(w->redirectUrl.has_value() && w->redirectId == 5, c.redirect);
        EXPECT_EQ(w->title.has_value() && w->shopAll.has_value(), c.carousel);
        // Grids and carousels both read "Products"; for the other kinds the list is empty, which
        // size() reports as 0.
        EXPECT_EQ(w->products.size(), c.paging || c.carousel ? 1u : 0u);
        EXPECT_EQ(w->name.has_value(), !c.redirect && !c.paging);
    }
    // A widget without a type is read like a carousel. A single dictionary under "Products" counts
    // as a list of one.
    auto untyped = KVTWidget::modelObjectWithDictionary(dict({{"Title", "t"}, {"Products", dict({{"Identity", "1"}})}}));
    EXPECT_FALSE(untyped->type);
    EXPECT_EQ(untyped->title, "t");
    EXPECT_EQ(untyped->products.size(), 1u);
}

TEST(Widget, GridPagingValuesAndCopy) {
    // Zero, the text "null" and a missing value all end as 0. The filter list is created even
    // though the answer has no "Filters", so a grid's listOfFilters can be used without a null
    // check.
    for (const Value& nextTake : {Value("0"), Value("null"), Value()}) {
        auto w = KVTWidget::modelObjectWithDictionary(dict({{"Type", "Grid"}, {"NextTake", nextTake}}));
        EXPECT_EQ(w->nextTake, 0);
        ASSERT_TRUE(w->listOfFilters);
        EXPECT_TRUE(w->listOfFilters->filters.empty());
    }
    auto box = KVTWidget::modelObjectWithDictionary(everyWidgetKey("BreadBox"));
    auto copy = box->copy();
    // The copy shares its entries with the original: the same dictionary and the same brand group
    // object. A change made to an entry through one widget shows in the other. Equal
    // representations alone would not prove this, as a deep copy has them too.
    EXPECT_EQ(copy->departments[0].dictionaryPtr(), box->departments[0].dictionaryPtr());
    EXPECT_EQ(copy->brandGroups[0], box->brandGroups[0]);
    EXPECT_TRUE(copy->dictionaryRepresentation().equals(box->dictionaryRepresentation()));
}

TEST(PageLayout, ReadingFailedAndForeignAnswers) {
    auto failed = KVTPageLayout::modelObjectWithDictionary(Value());
    // No layout at all means there was no answer. A dictionary with foreign keys, as below, does
    // get a layout, but one without id or cells, so code that needs content must look further than
    // the pointer.
    EXPECT_FALSE(failed->layout);
    EXPECT_FALSE(failed->categoryChain.isPresent());
    auto errorPage = KVTPageLayout::modelObjectWithDictionary(dict({{"html", "<html>oops</html>"}}));
    ASSERT_TRUE(errorPage->layout);
    EXPECT_FALSE(errorPage->layout->layoutIdentifier);
    EXPECT_TRUE(errorPage->layout->cells.empty());
    EXPECT_TRUE(errorPage->categoryChain.empty());

    auto cell = KVTCells::modelObjectWithDictionary(dict({{"Label", "AboveGridPromo"}, {"Type", "NoResultsGrid"}}));
    auto copy = cell->copy();
    EXPECT_EQ(copy->label, "AboveGridPromo");
    EXPECT_EQ(copy->type, "NoResultsGrid");
    // Two null pointers would be equal, so at least one side holds a widget object although the
    // input has no "Widget" key. Copying a cell makes a new widget.
    EXPECT_NE(copy->widget, cell->widget);

    auto shown = page("Home", {dict({{"Type", "BreadBox"}})});
    auto shownCopy = shown->copy();
    EXPECT_NE(shownCopy->layout, shown->layout);
    // Copying a page makes a new layout but keeps the cell objects, so a change to a cell is seen
    // through both pages.
    EXPECT_EQ(shownCopy->layout->cells[0], shown->layout->cells[0]);
}

// The result is true when the page has changed. Whatever cannot be shown to be equal counts as
// changed: web blocks without an address and widgets without a type do so even when both sides
// hold the same data.
TEST(PageLayout, ComparePageLayouts) {
    auto web = [](const char* uri) { return dict({{"Type", "BlankHtml"}, {"Link", dict({{"Uri", uri}})}}); };
    auto carousel = dict({{"Type", "ProductCardCarouselPrice"}});
    struct Case {
        const char* what;
        // shown may be null when there is no page yet, and fresh may be a page without a layout
        // after a failed fetch. Both must be accepted and give true.
        std::shared_ptr<KVTPageLayout> shown, fresh;
        bool changed;
    };
    const Case cases[] = {
        {"same", page("Home", {carousel, web("/a")}), page("Home", {carousel, web("/a")}), false},
        {"id", page("Home", {carousel}), page("Other", {carousel}), true},
        {"cell count", page("Home", {carousel}), page("Home", {carousel, carousel}), true},
        {"widget type", page("Home", {carousel}), page("Home", {web("/a")}), true},
        {"type case", page("Home", {carousel}), page("Home", {dict({{"Type", "productcardcarouselprice"}})}), true},
        {"web address", page("Home", {web("/a")}), page("Home", {web("/b")}), true},
        {"web without address", page("Home", {dict({{"Type", "BlankHtml"}})}), page("Home", {dict({{"Type", "BlankHtml"}})}),
         true},
        {"untyped widgets", page("Home", {dict({{"Name", "x"}})}), page("Home", {dict({{"Name", "x"}})}), true},
        {"failed refetch", page("Home", {carousel}), KVTPageLayout::modelObjectWithDictionary(Value()), true},
        {"nothing shown", nullptr, page("Home", {}), true},
    };
    for (const auto& c : cases) EXPECT_EQ(KVTPageLayout::comparePageLayouts(c.shown, c.fresh), c.changed) << c.what;
}

TEST(ProductGrid, OnlyAProductListIsRead) {
    // "Products" occurs twice: the outer one holds the list object with its type and paging
    // values, the inner one the items. The inner one is a single dictionary here and becomes a
    // list of one.
    auto inner = [](const char* type) {
        return dict({{"Products", dict({{"Type", type},
                                        {"NextSkip", "36"},
                                        {"NextTake", "36"},
                                        {"TotalProductCount", "250"},
                                        {"Products", dict({{"Identity", "1"}})}})}});
    };
    auto other = KVTProductGrid::modelObjectWithDictionary(inner("productlist"));
    EXPECT_EQ(other->type, "productlist");
    // The type is kept even when it does not match, but the other values are read only for the
    // exact spelling "ProductList". The input has 36 here, so the 0 shows that it was skipped.
    EXPECT_EQ(other->nextTake, 0);
    EXPECT_FALSE(other->products.isPresent());
    auto one = KVTProductGrid::modelObjectWithDictionary(inner("ProductList"));
    EXPECT_EQ(one->products.size(), 1u);
    EXPECT_EQ(one->nextTake, 36);
    // Nil, text in place of the list object, and a type one level too high all give an object with
    // default values instead of failing.
    for (const Value& answer : {Value(), dict({{"Products", "text"}}), dict({{"Type", "ProductList"}})}) {
        auto empty = KVTProductGrid::modelObjectWithDictionary(answer);
        EXPECT_FALSE(empty->type);
        EXPECT_EQ(empty->nextTake, 0);
        EXPECT_FALSE(empty->products.isPresent());
    }
    // The archive carries whole numbers as doubles and reads them back truncated.
    auto back = KVTProductGrid::unarchiveObject(one->archive());
    EXPECT_EQ(back->nextSkip, 36);
    EXPECT_EQ(back->products.size(), 1u);
}

TEST(ProductDetail, VideosAndTheirDefault) {
    auto video = [](const char* ios, const char* http, Value dist) {
        return dict({{"IosUrl", ios}, {"HttpUrl", http}, {"DistTypeId", dist}});
    };
    auto detail = KVTProductDetail::modelObjectWithDictionary(dict(
        {{"Videos", Value::array({video("i0", "h0", "0"), video("i2", "h2", "2"), video("i1", "h1", "1")})}}));
    // The default is the video with the highest of the kinds 0, 1 and 2, wherever it stands in the
    // list, and videoUrl takes its "HttpUrl", not its "IosUrl".
    EXPECT_EQ(detail->videoUrl, "h2");
    EXPECT_EQ(detail->videos[0]->httpUrl, "h0"); // the list keeps answer order

    auto none = KVTProductDetail::modelObjectWithDictionary(
        dict({{"Videos", Value::array({video("i3", "h3", "3"), video("i", "h", "1.5")})}}));
    EXPECT_EQ(none->videos.size(), 2u);
    // Kinds 3 and 1.5 give no default, though both videos stay in the list. 1.5 is not cut down to
    // 1 for this choice, unlike for the labels further down.
    EXPECT_FALSE(none->videoUrl);

    auto single = KVTProductDetail::modelObjectWithDictionary(dict({{"Videos", dict({{"Label", "no stream"}})}}));
    EXPECT_EQ(single->videos.size(), 1u);

    // A NaN set from outside takes no part in ordering.
    none->videos[0]->distTypeId = std::nan("");
    // Assigning the field bypasses the reading of the answer, so resolveVideo has to work from the
    // current values. NaN compares false with every number and would break a plain sort; it is
    // passed over, and the video with kind 0 gives "h".
    none->videos[1]->distTypeId = 0;
    EXPECT_EQ(none->resolveVideo(), "h");

    struct Label {
        Value dist;
        const char* label;
    };
    // Labels go by the whole part: 1.9 counts as 1 and -0.5 as 0, while 7 has no label of its own
    // and gives "Product". 1e30 fits no integer type, and converting it unchecked is undefined in
    // C++, so it must be caught before the cast. A missing value counts as 0.
    for (const auto& c : {Label{"2", "Quick Buy"}, Label{"1.9", "Live Presentation"}, Label{"-0.5", "Product Info"},
                          Label{"7", "Product"}, Label{"1e30", "Product"}, Label{Value(), "Product Info"}}) {
        auto v = KVTVideos::modelObjectWithDictionary(dict({{"DistTypeId", c.dist}}));
        EXPECT_EQ(v->videoLabel, c.label);
    }
    // Without a dictionary there is no label; the default above needs a dictionary, even one whose
    // value is nil.
    EXPECT_FALSE(KVTVideos::modelObjectWithDictionary(Value())->videoLabel);
}

TEST(AccountStatus, CustomerStateDescription) {
    struct Case {
        Value state;
        const char* description;
    };
    // Only 2 and 1 have a state of their own; everything else is "Cold". Fractions are cut off, so
    // 2.7 is still 2 and 1.9 still 1. "null" is no number and counts as 0, and 1e300 lies outside
    // the integer range and must not reach an unchecked cast.
    const Case cases[] = {{Value(2), "Hot"},     {Value(1), "Warm"},    {Value(0), "Cold"}, {Value(3), "Cold"},
                          {Value(-1), "Cold"},   {Value(), "Cold"},     {Value(2.7), "Hot"}, {Value(1.9), "Warm"},
                          {Value("2"), "Hot"},   {Value("null"), "Cold"}, {Value(1e300), "Cold"}};
    for (const auto& c : cases) {
        auto status = KVTAccountStatus::modelObjectWithDictionary(dict({{"custState", c.state}}));
        EXPECT_EQ(status->custStateDescription, c.description) << (c.state.isNil() ? "nil" : c.state.description());
    }
    auto notAnAnswer = KVTAccountStatus::modelObjectWithDictionary(Value("text"));
    EXPECT_FALSE(notAnAnswer->custStateDescription);
    // The missing description is left out of the dictionary altogether, not written as an empty
    // value.
    EXPECT_FALSE(notAnAnswer->dictionaryRepresentation().asDictionary().contains("custStateDescription"));
}

TEST(Filters, SelectionReadingsAndTerms) {
    struct Case {
        Value selected;
        bool expected;
    };
    for (const auto& c : {Case{Value("true"), true}, Case{typed("true"), true}, Case{Value("false"), false},
                          Case{typed("false"), false}, Case{Value(0), false}, Case{Value(), false}}) {
        EXPECT_EQ(KVTFilterItem::modelObjectWithDictionary(dict({{"Selected", c.selected}}))->selected, c.expected);
    }
    // The second filter has a single dictionary for its items, a number as "Id" and 1 for
    // "Selected". They are read as a list of one, the text "12" and true.
    auto list = KVTListOfFilters::modelObjectWithDictionary(typed(
        R"({"Filters": [{"FilterItems": [{"Id": "a", "Refinement": "ra", "Selected": true}, {"Id": "b"}]},
                        {"FilterItems": {"Id": 12, "Refinement": "rc", "Selected": 1, "ProductCount": 4}}]})"));
    EXPECT_EQ(list->filters[1]->filterItems[0]->filterItemsIdentifier, "12");
    {
        platform::ConsoleCapture console;
        // The selected items are joined with "-" across the filters: "a" contributes its
        // refinement "ra", the item of the second filter its id "12", and the unselected "b"
        // nothing. The call also writes the term to the console, so it has a visible side effect.
        EXPECT_EQ(list->filterTermAll(), "ra-12");
        EXPECT_EQ(console.lines(), std::vector<std::string>{"ra-12"});
    }
    list->filters[0]->filterItems[0]->toggleSelected();
    list->filters[1]->filterItems[0]->toggleSelected();
    {
        // A new capture in its own block sees only the lines of this call. With nothing selected
        // the term is empty and no line is written.
        platform::ConsoleCapture console;
        EXPECT_EQ(list->filterTermAll(), "");
        EXPECT_TRUE(console.lines().empty());
    }
    // A list built from no dictionary still copies.
    auto empty = KVTListOfFilters::modelObjectWithDictionary(Value());
    auto copy = empty->copy();
    ASSERT_TRUE(copy);
    // The copy keeps the list absent instead of turning it into an empty one.
    EXPECT_FALSE(copy->filters.isPresent());
}

TEST(SmallModels, UnconvertedListsAndSingleObjects) {
    auto links = Value::array({dict({{"Name", "a"}}), dict({{"Name", "b"}}), dict({{"Name", "c"}})});
    auto group = KVTBrandGroups::modelObjectWithDictionary(dict({{"Links", links}, {"GroupName", "Top"}}));
    // The links are kept as the plain value from the answer and written back unchanged, not turned
    // into model objects.
    EXPECT_TRUE(group->dictionaryRepresentation().objectForKey("Links").equals(links));
    auto bare = KVTBrandGroups::modelObjectWithDictionary(dict({{"GroupName", "Top"}}));
    EXPECT_TRUE(bare->links.isNil());
    // A missing list stays nil in the model but is written as an empty array, so the dictionary
    // differs from the one it was read from. "MatrixLabels" below behaves the same way.
    EXPECT_TRUE(bare->dictionaryRepresentation().objectForKey("Links").equals(Value::array()));
    auto single = KVTBrandGroups::modelObjectWithDictionary(dict({{"Links", dict({{"Name", "a"}})}}));
    EXPECT_TRUE(single->links.isDictionary()); // no list rule here
    EXPECT_EQ(single->dictionaryRepresentation().objectForKey("Links").count(), 1u);

    auto department = KVTDepartments::modelObjectWithDictionary(dict({{"Name", "Kitchen"}, {"ProductCount", "310"}}));
    // Text is converted to a number, and a missing count gives 0, so the field alone cannot tell
    // "none" from "not given".
    EXPECT_EQ(department->productCount, 310);
    EXPECT_EQ(KVTDepartments::modelObjectWithDictionary(dict({{"Name", "x"}}))->productCount, 0);

    auto swatches = Value::array({dict({{"Color", "Red"}}), dict({{"Color", "Blue"}})});
    auto ensemble = KVTEnsemble::modelObjectWithDictionary(
        dict({{"Swatches", swatches}, {"Name", "Set"}, {"EnsembleId", "4411"}, {"EnsembleType", "Outfit"}}));
    EXPECT_EQ(ensemble->ensembleId, 4411);
    EXPECT_FALSE(ensemble->defaultImageUrl);
    EXPECT_EQ(ensemble->ensembleType, "Outfit");
    EXPECT_TRUE(ensemble->dictionaryRepresentation().objectForKey("Swatches").equals(swatches));
    EXPECT_TRUE(ensemble->dictionaryRepresentation().objectForKey("MatrixLabels").equals(Value::array()));

    auto favorites = KvtFavorite::modelObjectWithDictionary(dict({{"FavoriteProducts", dict({{"ProductId", "A1"}})}}));
    ASSERT_EQ(favorites->favoriteProducts.size(), 1u);
    EXPECT_EQ(favorites->favoriteProducts[0]->productId, "A1");
    auto brandsOnly = KvtFavorite::modelObjectWithDictionary(dict({{"FavoriteBrands", Value::array({Value("B")})}}));
    // An answer with other keys only gives an empty list, not a failure.
    EXPECT_TRUE(brandsOnly->favoriteProducts.empty());

    auto suggestions = KVTSuggestiveSearch::modelObjectWithDictionary(
        dict({{"Query", "mug"}, {"Suggestions", dict({{"DisplayText", "mugs"}, {"Type", "C"}})}}));
    ASSERT_EQ(suggestions->suggestions.size(), 1u);
    EXPECT_FALSE(suggestions->suggestions[0]->imageUrl);
    EXPECT_TRUE(KVTSuggestiveSearch::modelObjectWithDictionary(dict({{"Suggestions", Value::array()}}))->suggestions.empty());
}

TEST(PaymentSummary, MissingLevelsAndCardDetails) {
    // How much exists depends on how far the input goes. A value that is no dictionary gives no
    // line item data; a dictionary without the key gives an empty object; and line item data
    // without a total gives a total with no label and the amount 0.
    EXPECT_FALSE(KVTPaymentSummary::modelObjectWithDictionary(Value("3"))->lineItemData);
    auto noData = KVTPaymentSummary::modelObjectWithDictionary(dict({{"Other", "x"}}));
    ASSERT_TRUE(noData->lineItemData);
    EXPECT_FALSE(noData->lineItemData->lineItems.isPresent());
    EXPECT_FALSE(noData->lineItemData->total);
    auto noTotal = KVTPaymentSummary::modelObjectWithDictionary(
        dict({{"LineItemData", dict({{"LineItems", dict({{"label", "Subtotal"}, {"amount", "5"}})}})}}));
    ASSERT_EQ(noTotal->lineItemData->lineItems.size(), 1u);
    EXPECT_EQ(noTotal->lineItemData->lineItems[0]->amount, 5);
    ASSERT_TRUE(noTotal->lineItemData->total);
    EXPECT_FALSE(noTotal->lineItemData->total->label);
    EXPECT_EQ(noTotal->lineItemData->total->amount, 0);

    struct Case {
        const char* version;
        const char* name;
    };
    // The third argument names the card on version 8.4, the second from 9.0 on. "10.2" is there
    // because versions must be compared as numbers: as text it would sort before "9.0" and choose
    // the wrong name.
    for (const auto& c : {Case{"8.4", "Instrument"}, Case{"9.0", "Display"}, Case{"10.2", "Display"}}) {
        auto card = KVTCardDetails::initWithPKPaymentToken("Visa", "Display", "Instrument", c.version);
        EXPECT_EQ(card->paymentName, c.name) << c.version;
    }
    auto card = KVTCardDetails::initWithPKPaymentToken("Visa", std::nullopt, "x", "10.0");
    // With no display name on version 10.0 the instrument name "x" does not step in, and the
    // dictionary leaves the name out.
    EXPECT_TRUE(card->dictionaryRepresentation().equals(dict({{"Network", "Visa"}})));
    EXPECT_TRUE(card->copy()->dictionaryRepresentation().equals(card->dictionaryRepresentation()));
}

TEST(NavigationTree, PellixPrototypeChangesNothing) {
    const Value answer = Value::dictionary(
        {{"Menu", Value::array({Value::dictionary({{"Name", "Jewelry"}, {"Link", "jewelry"}})})},
         {"PellixMenu", Value::dictionary({{"Name", "Pellix"}})}});
    auto tree = KVTDrillDown::modelObjectWithDictionary(answer);
    // Must be taken before the call, as it is the state the tree is compared with afterwards. The
    // sizes checked at the end also show that the single "PellixMenu" dictionary was read as a
    // list of one.
    const Value before = tree->dictionaryRepresentation();
    tree->pellixprototype();
    EXPECT_EQ(tree->dictionaryRepresentation(), before);
    EXPECT_EQ(tree->menu.size(), 1u);
    EXPECT_EQ(tree->pellixMenu.size(), 1u);
}
