/*
 * Reads saved JSON answers into the page, grid, product, menu, account and payment models and
 * checks the fields, copies, archives and written-back dictionaries that come out. Each test turns
 * a fixture into a Value tree, passes it to a model's modelObjectWithDictionary and walks the
 * typed objects from there. The string reader is used throughout; navigation, account and payment
 * answers are also read as typed JSON, because the two readers treat null and scalars differently.
 * Expected numbers and texts come from the fixtures, so a fixture and its test have to be changed
 * together.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Foundation/KVTJSON.h"
#include "Model/KVTModels.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/ValueJson.h"
#include "support/TestSupport.h"

using platform::Value;

namespace {

// A file that cannot be opened gives an empty string and no failure at this point, so a wrong
// fixture name shows up only when the text is parsed or checked.
std::string fixtureText(const std::string& name) {
    std::ifstream in(kvttest::sourceDir() / "tests" / "Model" / "fixtures" / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The answer as the GET client hands it over: every scalar a string.
Value stringTree(const std::string& name) {
    Value v = KVTJSONValue(fixtureText(name));
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void. The name is added to the message since several tests come through here.
    EXPECT_TRUE(v.isDictionary()) << name;
    return v;
}

// The answer as the API client hands it over: numbers and flags typed.
Value typedTree(const std::string& name) { return platform::fromJson(nlohmann::json::parse(fixtureText(name))); }

} // namespace

// The widget's type decides which of its fields are filled, so this page has one cell for each
// case and each block checks what is left absent as well as what is read.
TEST(ModelFixtures, HomePageWithSeveralWidgetTypes) {
    auto page = KVTPageLayout::modelObjectWithDictionary(stringTree("home_page.json"));
    // Fatal on purpose: the next line dereferences the layout, and a null one would crash the run
    // instead of failing the test.
    ASSERT_TRUE(page->layout);
    const auto& layout = *page->layout;
    EXPECT_EQ(layout.layoutIdentifier, "Home");
    EXPECT_EQ(layout.taxonomyName, "Home");
    EXPECT_EQ(layout.previewDate, "null"); // a JSON null reaches a text field as its text
    // The reader hands over text, so comparing with a number also covers the conversion done by
    // the model.
    EXPECT_EQ(layout.gridWidth, 4);
    EXPECT_EQ(layout.briefNumber, 12);
    EXPECT_EQ(layout.pageTheme, "#00a3e0");
    // A list can be absent, present and empty, or filled. Here the chain is present with nothing
    // in it, which callers can tell apart from a chain that was not there at all.
    EXPECT_TRUE(page->categoryChain.isPresent());
    EXPECT_TRUE(page->categoryChain.empty());
    EXPECT_FALSE(page->term); // set by the fetch only
    // The blocks below index cells 0 to 4 directly, so any other count has to stop the test here.
    ASSERT_EQ(layout.cells.size(), 5u);

    // Bread box.
    const auto& box = layout.cells[0];
    EXPECT_EQ(box->height, 2);
    EXPECT_EQ(box->width, 1);
    EXPECT_FALSE(box->isFluid);
    EXPECT_EQ(box->label, "null");
    const auto& breadBox = *box->widget;
    EXPECT_EQ(breadBox.type, "BreadBox");
    EXPECT_EQ(breadBox.title, "Shop by Department");
    EXPECT_EQ(breadBox.shopAll, "/shop/all/id:1");
    // One department sent as one object stays a one-element list of dictionaries.
    ASSERT_EQ(breadBox.departments.size(), 1u);
    EXPECT_EQ(breadBox.departments[0].objectForKey("Name").asString(), "Kitchen");
    EXPECT_EQ(breadBox.departments[0].objectForKey("ProductCount").asString(), "310");
    // featuredLinks is an unconverted Value, hence isArray and count; departments and shopByLinks
    // are lists with a size of their own.
    ASSERT_TRUE(breadBox.featuredLinks.isArray());
    EXPECT_EQ(breadBox.featuredLinks.count(), 1u);
    ASSERT_EQ(breadBox.shopByLinks.size(), 1u); // the stray text is skipped
    ASSERT_EQ(breadBox.brandGroups.size(), 1u);
    EXPECT_EQ(breadBox.brandGroups[0]->groupName, "Top Brands");
    EXPECT_EQ(breadBox.brandGroups[0]->links.count(), 2u);
    EXPECT_EQ(breadBox.nextTake, 0); // not a grid: paging keys are not read
    EXPECT_FALSE(breadBox.listOfFilters);
    // Present for a bread box, while the web block further down leaves the same list absent.
    EXPECT_TRUE(breadBox.products.isPresent());

    // Carousel with cards.
    const auto& carousel = *layout.cells[1]->widget;
    EXPECT_EQ(carousel.type, "ProductCardCarouselPrice");
    EXPECT_EQ(carousel.title, "Today's Picks");
    EXPECT_EQ(layout.cells[1]->isFluid, true);
    ASSERT_EQ(carousel.products.size(), 2u);
    const auto& mug = *carousel.products[0];
    EXPECT_EQ(mug.identity, "A10001");
    EXPECT_EQ(mug.topLine, "Stoneware Mug Set");
    EXPECT_EQ(mug.pricing->tier1, "$24.00");
    ASSERT_TRUE(mug.pricing->formatedPriceLabel);
    // Both prices sit in one label with two blanks between them, so the spacing is part of the
    // expected text.
    EXPECT_EQ(mug.pricing->formatedPriceLabel->string(), "$24.00  $36.00");
    EXPECT_EQ(mug.imageLink->uri, "https://img.example.com/is/image/shop/A10001?$prodGrid$");
    EXPECT_EQ(mug.getSlug(), "stoneware-mug-set");
    EXPECT_EQ(mug.rating->average, 4.5);
    EXPECT_EQ(mug.rating->count, 120);
    // Colour parts are fractions from 0 to 1, not bytes from 0 to 255.
    EXPECT_EQ(mug.flag->color, platform::Color::rgba(1.0, 0.137, 0.031));
    const auto& throwCard = *carousel.products[1];
    // The two trailing blanks belong to the expected text; trimming the label would break this
    // comparison.
    EXPECT_EQ(throwCard.pricing->formatedPriceLabel->string(), "$39.00 - $49.00  ");
    // The flag object exists even when no colour was read, so the colour is what has to be tested
    // before use.
    EXPECT_FALSE(throwCard.flag->color);
    EXPECT_EQ(throwCard.getSlug(), "slug");

    // Web block.
    const auto& web = *layout.cells[2]->widget;
    EXPECT_EQ(web.type, "BlankHtml");
    EXPECT_EQ(web.link->uri, "https://shop.example.com/promo/spring");
    EXPECT_FALSE(web.title);
    EXPECT_FALSE(web.products.isPresent());

    // A type the table does not name keeps name, title, shop-all link and products only.
    const auto& other = *layout.cells[3]->widget;
    EXPECT_EQ(other.title, "Fresh Finds");
    ASSERT_EQ(other.products.size(), 1u);
    EXPECT_EQ(other.products[0]->tagLine, "Hand finished");
    // An unconverted list has no present-but-empty state of its own here: when it is not read it
    // is simply nil.
    EXPECT_TRUE(other.featuredLinks.isNil());
    EXPECT_FALSE(other.departments.isPresent());

    // A cell without a widget gets an empty one, whose type matches nothing.
    ASSERT_TRUE(layout.cells[4]->widget);
    EXPECT_FALSE(layout.cells[4]->widget->type);
}

// The grid sits in cell 1 under a banner in cell 0. After the paging numbers and cards, the test
// follows the filter list down to its items and checks the strings built from the selected ones.
TEST(ModelFixtures, DefaultGridPageWithFiltersAndPaging) {
    auto page = KVTPageLayout::modelObjectWithDictionary(stringTree("grid_page.json"));
    EXPECT_EQ(page->layout->layoutIdentifier, "DefaultGrid");
    EXPECT_EQ(page->layout->gridWidth, 4);
    ASSERT_EQ(page->categoryChain.size(), 3u);
    EXPECT_EQ(page->categoryChain.last()->name, "Cookware");
    ASSERT_EQ(page->layout->cells.size(), 2u);
    EXPECT_EQ(page->layout->cells[0]->label, "AboveGridPromo");
    EXPECT_EQ(page->layout->cells[0]->widget->link->uri, "https://shop.example.com/banner/cookware");

    const auto& grid = *page->layout->cells[1]->widget;
    EXPECT_EQ(grid.type, "Grid");
    // Paging is filled because the type is Grid; the bread box on the home page leaves nextTake at
    // 0.
    EXPECT_EQ(grid.nextTake, 36);
    EXPECT_EQ(grid.nextSkip, 36);
    EXPECT_EQ(grid.totalProductCount, 250);
    EXPECT_EQ(grid.sort, "default_Sort");
    EXPECT_FALSE(grid.title);
    ASSERT_EQ(grid.products.size(), 2u);
    EXPECT_EQ(grid.products[1]->identity, "B20002");

    // Only then is the filter list dereferenced; widgets of another type, such as the bread box,
    // have none.
    ASSERT_TRUE(grid.listOfFilters);
    const auto& filters = *grid.listOfFilters;
    ASSERT_EQ(filters.filters.size(), 2u);
    ASSERT_EQ(filters.categoryChain.size(), 3u);
    const auto& brand = *filters.filters[0];
    EXPECT_EQ(brand.filterName, "Brand");
    EXPECT_EQ(brand.filterType, "Attribute");
    EXPECT_EQ(brand.position, 2);
    ASSERT_EQ(brand.filterItems.size(), 3u);
    // Items 0 and 2 are selected and item 1 is not. The two strings checked below depend on this
    // pattern.
    EXPECT_TRUE(brand.filterItems[0]->selected);
    EXPECT_FALSE(brand.filterItems[1]->selected);
    EXPECT_TRUE(brand.filterItems[2]->selected);
    EXPECT_EQ(brand.filterItems[2]->productCount, 7);
    // Names of the selected items are joined in list order with a comma and a blank, so item 1 is
    // passed over and items 0 and 2 give "Acme Home, Corbel".
    EXPECT_EQ(brand.selectedFilterNames(), "Acme Home, Corbel");
    // The same two items, this time as their short ids with a hyphen between them: b1 and b3.
    EXPECT_EQ(brand.returnSelectedFilter(), "b1-b3");
    const auto& departments = *filters.filters[1];
    ASSERT_EQ(departments.filterItems.size(), 1u); // one object gives one value
    EXPECT_FALSE(departments.filterItems[0]->selected);
    EXPECT_EQ(departments.selectedFilterNames(), "");
    // Stays in place until the end of the test; what it collects is not checked.
    platform::ConsoleCapture console;
    EXPECT_EQ(filters.filterTermAll(), "brand-acme-b3");

    // The representation writes the filter list under "Filters".
    auto rep = grid.dictionaryRepresentation();
    // The key occurs twice on the way down: the outer one holds the filter list as an object, the
    // inner one its array of two filters.
    EXPECT_EQ(rep.objectForKey("Filters").objectForKey("Filters").count(), 2u);
}

// toggleSelected changes an item in place, so an item shared between copy and original would carry
// an edit back into the grid. The test toggles items in two kinds of copy and looks at the
// original each time.
TEST(ModelFixtures, EditingACopiedGridWidgetsFiltersLeavesTheOriginal) {
    auto page = KVTPageLayout::modelObjectWithDictionary(stringTree("grid_page.json"));
    auto grid = page->layout->cells[1]->widget;
    auto copy = grid->copy();
    // Pointers are compared here, so the copy must hold another object and not merely equal
    // content.
    ASSERT_NE(copy->listOfFilters, grid->listOfFilters);
    // The widget's own copy of its filter list is deep; its product list shares cards.
    EXPECT_EQ(copy->products[0], grid->products[0]);
    auto copiedItem = copy->listOfFilters->filters[0]->filterItems[1];
    auto originalItem = grid->listOfFilters->filters[0]->filterItems[1];
    ASSERT_NE(copiedItem, originalItem);
    copiedItem->toggleSelected();
    EXPECT_TRUE(copiedItem->selected);
    EXPECT_FALSE(originalItem->selected);
    // With item 1 switched on its name appears between the other two, because the order is that of
    // the list and not that of selection. The original still gives two names.
    EXPECT_EQ(copy->listOfFilters->filters[0]->selectedFilterNames(), "Acme Home, Birchfield, Corbel");
    EXPECT_EQ(grid->listOfFilters->filters[0]->selectedFilterNames(), "Acme Home, Corbel");
    copiedItem->toggleSelected();
    EXPECT_FALSE(copiedItem->selected);

    // The filter panel's own copy of the list.
    auto panel = grid->listOfFilters->copy();
    // Item 0 starts selected, so this call clears it in the panel; in the grid it must stay on.
    panel->filters[0]->filterItems[0]->toggleSelected();
    EXPECT_TRUE(grid->listOfFilters->filters[0]->filterItems[0]->selected);
    EXPECT_EQ(panel->categoryChain.size(), 3u);
    // Copying a filter list also makes new chain entries, unlike the widget's product list, whose
    // cards are shared.
    EXPECT_NE(panel->categoryChain[0], grid->listOfFilters->categoryChain[0]);
}

// The answer to the search is one cell whose widget carries a target to go to in place of
// products.
TEST(ModelFixtures, SearchRedirect) {
    auto page = KVTPageLayout::modelObjectWithDictionary(stringTree("search_redirect.json"));
    ASSERT_EQ(page->layout->cells.size(), 1u); // one cell object gives one cell
    EXPECT_TRUE(page->categoryChain.isPresent());
    EXPECT_TRUE(page->categoryChain.empty());
    const auto& cell = *page->layout->cells[0];
    // Cell and widget each have a type of their own, and the two differ: Redirect on the cell,
    // SearchRedirect on the widget.
    EXPECT_EQ(cell.type, "Redirect");
    const auto& redirect = *cell.widget;
    EXPECT_EQ(redirect.type, "SearchRedirect");
    EXPECT_EQ(redirect.redirectUrl, "/shop/kitchen/id:20");
    // The id is a number, whereas the key on the next line keeps its prefix and stays text.
    EXPECT_EQ(redirect.redirectId, 20);
    EXPECT_EQ(redirect.redirectKey, "id:20");
    EXPECT_EQ(redirect.redirectType, "Category");
    EXPECT_FALSE(redirect.products.isPresent()); // absent, not empty
}

// Here the grid is the top level of the answer, with no page or cell around it, so the model is
// built from the whole tree.
TEST(ModelFixtures, ProductGridPage) {
    auto grid = KVTProductGrid::modelObjectWithDictionary(stringTree("product_list.json"));
    EXPECT_EQ(grid->type, "ProductList");
    EXPECT_EQ(grid->totalProductCount, 250);
    EXPECT_EQ(grid->sort, "price_asc");
    EXPECT_EQ(grid->nextSkip, 72);
    EXPECT_EQ(grid->nextTake, 36); // truncated
    ASSERT_EQ(grid->products.size(), 2u);
    EXPECT_EQ(grid->products[1]->identity, "B20004");
    auto rep = grid->dictionaryRepresentation();
    EXPECT_EQ(rep.objectForKey("NextSkip").integerValue(), 72);
    EXPECT_EQ(rep.objectForKey("Products").count(), 2u);
}

// Some fields are read as sent, videos are filtered, and videoUrl and the two image lists are
// derived. Copies and representations carry less than the object that was read, which the last
// part checks.
TEST(ModelFixtures, ProductDetailWithImagesAndVideos) {
    auto detail = KVTProductDetail::modelObjectWithDictionary(stringTree("product_detail.json"));
    EXPECT_EQ(detail->shortName, "Mug Set");
    EXPECT_EQ(detail->name, "Stoneware Mug Set of Four");
    EXPECT_EQ(detail->itemNumber, "A10001");
    EXPECT_EQ(detail->internalBaseClassIdentifier, 123456);
    ASSERT_EQ(detail->images.size(), 3u);
    EXPECT_TRUE(detail->images[0]->isDefault);
    EXPECT_EQ(detail->images[0]->imagesDescription, "Front view");
    // The string reader turns a JSON null into the word null, so this image has a description and
    // not an absent one.
    EXPECT_EQ(detail->images[2]->imagesDescription, "null");
    // Only playable videos are kept.
    ASSERT_EQ(detail->videos.size(), 2u);
    EXPECT_EQ(detail->videos[0]->label, "About the set");
    EXPECT_EQ(detail->videos[0]->videoLabel, "Product Info");
    EXPECT_EQ(detail->videos[1]->videoLabel, "Quick Buy");
    EXPECT_EQ(detail->videos[0]->width, 640);
    EXPECT_EQ(detail->videoUrl, "https://video.example.com/b.mp4");
    ASSERT_EQ(detail->categories.size(), 2u);
    EXPECT_EQ(detail->categories[0]->categoriesIdentifier, "20");

    // These lists hold plain dictionaries and not image objects, so their entries are looked up by
    // key.
    ASSERT_EQ(detail->imageList.size(), 2u);
    EXPECT_EQ(detail->imageList[1].objectForKey("ImageName").asString(), "A10001_side");
    ASSERT_EQ(detail->plusImageList.size(), 1u);
    EXPECT_EQ(detail->plusImageList[0].objectForKey("ImageName").asString(), "A10001_front");
    EXPECT_EQ(detail->plusImageList[0].objectForKey("ImageUrl").asString(),
              "https://img.example.com/is/image/shop/A10001p?$#RECIPE#$");

    // Copies and representations leave out the categories and the derived fields.
    auto copy = detail->copy();
    // The copy points at the same image and video objects, so a change made to one of them through
    // the copy is seen in the original too.
    EXPECT_EQ(copy->images[0], detail->images[0]);
    EXPECT_EQ(copy->videos[1], detail->videos[1]);
    // Absent, not empty: code that needs the categories or the derived fields has to take them
    // from the original object.
    EXPECT_FALSE(copy->categories.isPresent());
    EXPECT_FALSE(copy->videoUrl);
    EXPECT_FALSE(copy->imageList.isPresent());
    auto rep = detail->dictionaryRepresentation();
    EXPECT_FALSE(rep.asDictionary().contains("Categories"));
    EXPECT_EQ(rep.objectForKey("Videos").objectAtIndex(1).objectForKey("VideoLabel").asString(), "Quick Buy");
}

// A menu entry holds further entries of the same type, so reading, writing and archiving all
// recurse. The test walks one branch to its end and then repeats a few checks on the typed tree.
TEST(ModelFixtures, NavigationFiveLevelsDeep) {
    auto tree = KVTDrillDown::modelObjectWithDictionary(stringTree("navigation.json"));
    ASSERT_EQ(tree->menu.size(), 2u);
    const auto& home = *tree->menu[0];
    EXPECT_EQ(home.displayType, "HeaderLink");
    EXPECT_EQ(home.scheme, "https");
    EXPECT_EQ(home.imageUrl, "null");
    ASSERT_EQ(home.subMenu.size(), 2u); // texts and numbers among the entries are skipped
    EXPECT_EQ(home.subMenu[1]->name, "Bedding");

    std::vector<std::string> path;
    std::vector<double> counts;
    // Starts at the first child, so the header entry itself is not in the path. first() gives a
    // null pointer for an empty list, and that is what ends the loop at the leaf.
    auto level = home.subMenu[0];
    while (level) {
        // The question mark makes a missing name show up as a mismatch in the path instead of a
        // read from an empty optional.
        path.push_back(level->name.value_or("?"));
        counts.push_back(level->productCount);
        level = level->subMenu.first();
    }
    EXPECT_EQ(path, (std::vector<std::string>{"Kitchen", "Cookware", "Pans", "Skillets", "Cast Iron"}));
    // Five counts for five names, with 0 for Pans and Skillets, so a level lost or added fails
    // both comparisons.
    EXPECT_EQ(counts, (std::vector<double>{310, 120, 0, 0, 18}));
    EXPECT_EQ(home.subMenu[0]->cmTag, "nav-kitchen");
    EXPECT_EQ(home.subMenu[0]->subMenu[0]->subMenu[0]->subMenu[0]->wapLink, "shop/skillets");

    // A second top-level list next to menu, with submenus of its own.
    ASSERT_EQ(tree->pellixMenu.size(), 1u);
    EXPECT_EQ(tree->pellixMenu[0]->subMenu[0]->name, "Wellness");
    // An entry without children still has a present list, so walking code needs no extra check for
    // absence.
    EXPECT_TRUE(tree->menu[1]->subMenu.isPresent());
    EXPECT_TRUE(tree->menu[1]->subMenu.empty());

    // Written back recursively, and the typed form of the same answer reads the same.
    auto rep = tree->dictionaryRepresentation();
    EXPECT_EQ(rep.objectForKey("Menu").objectAtIndex(0).objectForKey("SubMenu").objectAtIndex(0).objectForKey(
                  "ProductCount").doubleValue(),
              310);
    auto typed = KVTDrillDown::modelObjectWithDictionary(typedTree("navigation.json"));
    EXPECT_EQ(typed->menu[0]->subMenu[0]->productCount, 310);
    EXPECT_EQ(typed->menu[0]->subMenu[0]->subMenu[0]->subMenu[0]->productCount, 0);
    EXPECT_EQ(typed->menu[0]->imageUrl, std::nullopt); // null is absent in typed JSON

    // Archiving keeps each field under its own key.
    auto back = KVTMenu::unarchiveObject(tree->menu[0]->archive());
    EXPECT_EQ(back->displayType, "HeaderLink");
    EXPECT_EQ(back->scheme, "https");
    // Comparing the written dictionaries covers the whole branch below the entry, not just the two
    // fields above.
    EXPECT_EQ(back->dictionaryRepresentation(), tree->menu[0]->dictionaryRepresentation());
}

// Runs the same checks on both trees: a flag or number must read alike whether it arrives as text
// or as a typed value.
TEST(ModelFixtures, AccountStatusFromEitherReader) {
    for (const Value& answer : {stringTree("account_status.json"), typedTree("account_status.json")}) {
        auto status = KVTAccountStatus::modelObjectWithDictionary(answer);
        EXPECT_EQ(status->custId, "C-778812");
        EXPECT_EQ(status->emailAddress, "shopper@example.com");
        EXPECT_EQ(status->name, "Pat Shopper");
        EXPECT_EQ(status->custState, 2);
        EXPECT_EQ(status->custStateDescription, "Hot");
        EXPECT_EQ(status->bagItems, 4);
        EXPECT_EQ(status->alerts, 3);
        EXPECT_TRUE(status->applePaySupported);
        EXPECT_TRUE(status->inCACountry); // read from "InCACountry" only
        EXPECT_TRUE(status->isAuthenticated);
        EXPECT_FALSE(status->showQuibModal);
        EXPECT_EQ(status->refUrl, "");
        auto rep = status->dictionaryRepresentation();
        // A field added to the representation changes this count, and the next line also pins
        // which key is written last.
        EXPECT_EQ(rep.count(), 21u);
        EXPECT_EQ(rep.asDictionary().entries().back().first, "custStateDescription");
        auto back = KVTAccountStatus::unarchiveObject(status->archive());
        EXPECT_EQ(back->custStateDescription, "Hot");
    }
    // Null offers from the typed reader stay absent and are written back as an empty list.
    auto typed = KVTAccountStatus::modelObjectWithDictionary(typedTree("account_status.json"));
    EXPECT_TRUE(typed->customerOffers.isNil());
    EXPECT_TRUE(typed->dictionaryRepresentation().objectForKey("customerOffers").equals(Value::array()));
}

// Amounts may arrive as text or as numbers and must give the same doubles either way.
TEST(ModelFixtures, PaymentSummary) {
    for (const Value& answer : {stringTree("payment_summary.json"), typedTree("payment_summary.json")}) {
        auto summary = KVTPaymentSummary::modelObjectWithDictionary(answer);
        ASSERT_TRUE(summary->lineItemData);
        const auto& lines = summary->lineItemData->lineItems;
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0]->label, "Subtotal");
        // Decimals such as 73.90 have no exact binary form, so the comparison allows for rounding
        // in the last places; the zero further down is exact and needs no such allowance.
        EXPECT_DOUBLE_EQ(lines[0]->amount, 73.90);
        EXPECT_DOUBLE_EQ(lines[1]->amount, 6.95);
        EXPECT_EQ(lines[2]->amount, 0);
        ASSERT_TRUE(summary->lineItemData->total);
        EXPECT_EQ(summary->lineItemData->total->label, "Example Shop");
        // The figures agree, 73.90 + 6.95 + 0 = 80.85, but the total is compared with its own
        // literal and not with a sum of the lines.
        EXPECT_DOUBLE_EQ(summary->lineItemData->total->amount, 80.85);
    }
}
