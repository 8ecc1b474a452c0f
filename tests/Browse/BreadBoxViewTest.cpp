/*
 * Builds a BreadBoxView from widget JSON and checks the sections, rows, headers and menu flag that
 * come out of it. The JSON text goes through KVTJSONValue into a KVTCells model, and setItem turns
 * that model into section data and a table, which the tests then read or tap. The tap test also
 * works through the Settings and SharedManager singletons and the event loop, so it has to finish
 * its requests and reset both before it ends.
 */
#include <gtest/gtest.h>

#include "Browse/BreadBoxView.h"
#include "Foundation/KVTJSON.h"
#include "Foundation/Settings.h"
#include "Model/KVTPageLayout.h"
#include "Platform/UI/Overlays.h"
#include "Shell/SharedManager.h"
#include "support/TestSupport.h"

namespace {

// The widget text is pasted in unescaped, so it must be a complete JSON object.
std::shared_ptr<KVTCells> cellFromJson(const std::string& widget) {
    return KVTCells::modelObjectWithDictionary(KVTJSONValue(R"({"Width": 1, "Height": 2, "Widget": )" + widget + "}"));
}

// Reads the section data, not the header views, so titles keep their own case: "Featuring" here,
// "FEATURING" in the header label.
std::vector<std::string> sectionTitles(const BreadBoxView& box) {
    std::vector<std::string> out;
    for (const auto& s : box.mSectionData()) out.push_back(s.title);
    return out;
}

class BreadBoxViewTest : public kvttest::PlatformTest {
protected:
    // The theme is set before the item because setItem builds the table.
    std::shared_ptr<BreadBoxView> show(const std::string& widget, std::optional<std::string> theme = std::nullopt) {
        auto box = std::make_shared<BreadBoxView>(platform::Rect{0, 0, 192, 384});
        box->setTheme(theme);
        box->setItem(cellFromJson(widget));
        return box;
    }
};

const char* kFullWidget = R"({"Type": "BreadBox", "Title": "%s",
    "Departments": [{"Name": "Rings", "Link": "id:1100", "ProductCount": 42}, {"Name": "Chains", "Link": "id:1220"}],
    "FeaturedLinks": [{"Name": "New Arrivals", "Link": "id:1000"}],
    "ShopByLinks": [{"Name": "Under $25", "Link": "1000-9201", "ProductCount": 0}],
    "BrandGroups": [{"GroupName": "Top Brands", "Links": []}]})";

// Swaps the two characters "%s" for the title; a title with a quote in it would break the JSON.
std::string widgetTitled(const std::string& title) {
    std::string text = kFullWidget;
    text.replace(text.find("%s"), 2, title);
    return text;
}

TEST_F(BreadBoxViewTest, SectionsInOrderAndTheBrandHeadingRule) {
    struct Case {
        std::string widget;
        std::vector<std::string> titles;
    };
    // The first two cases differ in title alone, which decides the brand heading. The third gives
    // FeaturedLinks as a single object, which still makes a section.
    const Case cases[] = {
        {widgetTitled("Shop Jewelry"), {"Departments", "Featuring", "Popular Links", "Shop By Brand  >"}},
        {widgetTitled("Clearance"), {"Departments", "Featuring", "Popular Links"}},
        {R"({"Type": "BreadBox", "Title": "x", "BrandGroups": [{"GroupName": "g"}],
             "FeaturedLinks": {"Name": "Only one", "Link": "id:1"}})", {"Featuring"}},
        {R"({"Type": "BreadBox"})", {}},
    };
    for (const auto& c : cases) {
        auto box = show(c.widget);
        EXPECT_EQ(sectionTitles(*box), c.titles) << c.widget;
        EXPECT_EQ(box->mTableView()->numberOfSections(), static_cast<long>(c.titles.size()));
        // The brand heading is the last section, index 3 of 4, and stands without rows.
        if (!c.titles.empty() && c.titles.back() == "Shop By Brand  >") {
            EXPECT_EQ(box->mTableView()->numberOfRows(static_cast<long>(c.titles.size()) - 1), 0);
        }
    }
}

TEST_F(BreadBoxViewTest, RowsHeadersAndTheme) {
    auto box = show(widgetTitled("Shop Jewelry"), std::string(" "));
    auto table = box->mTableView();
    EXPECT_EQ(table->cellForRow({0, 0})->textLabel()->text(), "Rings (42)");
    EXPECT_EQ(table->cellForRow({0, 1})->textLabel()->text(), "Chains");
    EXPECT_EQ(table->cellForRow({2, 0})->textLabel()->text(), "Under $25") << "a count of 0 is no count";
    EXPECT_EQ(table->cellForRow({0, 0})->textLabel()->font(), platform::Font::named("Avalon-Medium", 13));
    EXPECT_EQ(table->rectForRow({0, 0}).height, 44);

    auto header = box->viewForHeader(*table, 1);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->backgroundColor(), platform::Color::rgba(0, 163 / 255.0, 224 / 255.0)) << "a blank theme is blue";
    auto label = std::dynamic_pointer_cast<platform::Label>(header->subviews().front());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "FEATURING");
    EXPECT_EQ(label->frame(), (platform::Rect{10, 0, 172, 44}));

    auto red = show(widgetTitled("x"), std::string("C90807"));
    // The theme is hex without a hash sign: C9, 08, 07 are 201, 8, 7.
    EXPECT_EQ(red->viewForHeader(*red->mTableView(), 0)->backgroundColor(), platform::Color::rgba(201 / 255.0, 8 / 255.0, 7 / 255.0));

    // A new item replaces the whole table.
    auto first = box->mTableView();
    box->setItem(cellFromJson(R"({"Type": "BreadBox"})"));
    // Holding the old table in first keeps it alive, so the new one cannot reuse its address.
    EXPECT_NE(box->mTableView(), first);
    EXPECT_EQ(box->subviews().size(), 1u);
}

TEST_F(BreadBoxViewTest, SelectingAPellixLinkTurnsTheMenuFlagOn) {
    Settings::sharedInstance().setPellixExperienceEnabled(true);
    // The id is in capitals while the link is "id:1100", so the match must ignore case.
    Settings::sharedInstance().setPellixTaxonomyIds(std::vector<std::string>{"ID:1100"});
    SharedManager::sharedInstance().setShowPellixMenu(false);
    auto box = show(widgetTitled("Shop Jewelry"));
    // Chains, "id:1220", is not a listed id. It is tapped first, while the flag is still false.
    box->mTableView()->simulateTapOnRow({0, 1});
    EXPECT_FALSE(SharedManager::sharedInstance().showPellixMenu());
    box->mTableView()->simulateTapOnRow({0, 0});
    EXPECT_TRUE(SharedManager::sharedInstance().showPellixMenu());
    EXPECT_FALSE(box->mTableView()->indexPathForSelectedRow()) << "deselected at once";
    // Both taps asked the facade for their page; let those requests end here.
    EXPECT_TRUE(loop().runUntil([] { return !platform::ProgressSpinner::isVisible(); }, 10.0));
    loop().runUntilIdle();
    // Both singletons outlive the test, so they are reset for the next one.
    Settings::sharedInstance().reset();
    SharedManager::sharedInstance().reset();
}

} // namespace
