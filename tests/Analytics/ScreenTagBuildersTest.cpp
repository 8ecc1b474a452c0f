/*
 * Runs the filter, sort, menu and product page tag builders and compares the push that each one
 * leaves in the data layer. The first test is a table: one call per row, exactly one new push, and
 * a comparison of the whole dictionary. The second removes the shared tag helper and expects the
 * same builders to do nothing. Both start the tag manager before they count pushes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Analytics/AnalyticsFixture.h"
#include "Analytics/MenuGTMTag.h"
#include "Analytics/PDPGTMTag.h"
#include "Analytics/SortFilterGTMTag.h"

using platform::Value;

namespace {
// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class ScreenTagBuildersTest : public analyticstest::AnalyticsTest {};
using S = std::string;
} // namespace

// What each builder's push looks like once it has reached the data layer
// (after the hub's clean-up of "RE:" categories).
TEST_F(ScreenTagBuildersTest, EachBuilderPushesOneActionEvent) {
    startTagManager();
    // The last field defaults to the number 0, which the filter, sort and menu builders send. The
    // rows for product page builders replace it with the boolean false.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char *category, *action, *label;
        Value nonInteraction = Value(0);
    };
    // Menu tags are split at "-_-" into category, action and label. "NA" in either case gives an
    // empty label, and the see-all variant appends its own text: "Bands" becomes "bandsseeall".
    // With one part only, the label is built from the category, prefix included, hence
    // "rejewelryseeall". A missing tag still pushes, with empty fields. The non-ASCII literals are
    // split because "C" is a hex digit and would otherwise join the escape before it.
    const std::vector<Case> cases = {
        {"filter open", [] { SortFilterGTMTag::buttonFilterOnProductGrid(); }, "RE:gridfilter", "open", ""},
        {"clear all", [] { SortFilterGTMTag::buttonClearAll(); }, "RE:gridfilter", "selections", "clearall"},
        {"apply", [] { SortFilterGTMTag::buttonApply(); }, "RE:gridfilter", "selections", "apply"},
        {"cancel", [] { SortFilterGTMTag::buttonCancel(); }, "RE:gridfilter", "selections", "cancel"},
        {"filter selected", [] { SortFilterGTMTag::filterSelected(S("Ring Size")); }, "RE:gridfilter", "filter",
         "ringsize"},
        {"filter done", [] { SortFilterGTMTag::filterDone(); }, "RE:gridfilter", "selections", "done"},
        {"filter cancel", [] { SortFilterGTMTag::filterCancel(); }, "RE:gridfilter", "filter", "back"},
        {"button filter done", [] { SortFilterGTMTag::buttonFilterDone(); }, "RE:gridfilter", "selections", "done"},
        {"sort cancel", [] { SortFilterGTMTag::sortCancel(); }, "RE:gridfilter", "sortby", "back"},
        {"sort", [] { SortFilterGTMTag::buttonSortTag(S("Price Low to High")); }, "RE:gridfilter", "sortby",
         "pricelowtohigh"},
        {"button sort cancel", [] { SortFilterGTMTag::buttonSortCancel(); }, "RE:gridfilter", "sortby", "back"},
        {"menu NA", [] { MenuGTMTag::trackMenu(S("Jewelry-_-Rings-_-NA")); }, "RE:Jewelry", "rings", ""},
        {"see-all NA", [] { MenuGTMTag::trackMenuSeeAll(S("Jewelry-_-Rings-_-na")); }, "RE:Jewelry", "rings", ""},
        {"menu 3 parts", [] { MenuGTMTag::trackMenu(S("Jewelry-_-Rings-_-Bands")); }, "RE:Jewelry", "rings", "bands"},
        {"see-all 3 parts", [] { MenuGTMTag::trackMenuSeeAll(S("Jewelry-_-Rings-_-Bands")); }, "RE:Jewelry", "rings",
         "bandsseeall"},
        {"see-all 2 parts", [] { MenuGTMTag::trackMenuSeeAll(S("Jewelry-_-Rings")); }, "RE:Jewelry", "rings", "seeall"},
        {"see-all 1 part", [] { MenuGTMTag::trackMenuSeeAll(S("Jewelry")); }, "RE:Jewelry", "", "rejewelryseeall"},
        {"menu no tag", [] { MenuGTMTag::trackMenu(std::nullopt); }, "", "", ""},
        {"see-all no tag", [] { MenuGTMTag::trackMenuSeeAll(std::nullopt); }, "", "", ""},
        {"menu non-ASCII", [] { MenuGTMTag::trackMenu(S("Home-_-D\xC3\x89" "COR & More-_-x")); }, "RE:Home",
         "d\xC3\xA9" "cormore", "x"},
        {"menu close", [] { MenuGTMTag::trackMenuOpenClose(); }, "RE:menu", "close", ""},
        {"video no storefront", [] { PDPGTMTag::buttonVideoProductPageWithStorefront(std::nullopt, S("product")); },
         "RE:video", "product", "na", Value(false)},
        {"video", [] { PDPGTMTag::buttonVideoProductPageWithStorefront(S("Fine Jewelry"), S("Play")); }, "RE:video",
         "play", "finejewelry", Value(false)},
        {"videos", [] { PDPGTMTag::buttonVideosProductPage(); }, "RE:productpage", "video", "multivideo", Value(false)},
        {"alt image", [] { PDPGTMTag::buttonAltImageProductPage(); }, "RE:productpage", "alt", "zoom", Value(false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = pushes().size();
        c.call();
        // Stops the test if the builder pushed nothing, since lastPush() would then show an
        // earlier row's event.
        ASSERT_EQ(pushes().size(), before + 1);
        // Comparing the whole dictionary also catches extra keys. The metric value is the text
        // "0", unlike the non-interaction flag.
        EXPECT_EQ(lastPush(), Value::dictionary({{"event", "metric"},
                                                 {"metrics_event_category", c.category},
                                                 {"metrics_event_action", c.action},
                                                 {"metrics_event_label", c.label},
                                                 {"metrics_event_value", "0"},
                                                 {"metrics_event_is_non_interaction", c.nonInteraction}}));
    }
}

TEST_F(ScreenTagBuildersTest, WithoutAHubNothingHappens) {
    // The tag manager is started all the same, so the missing helper is what keeps the builders
    // silent.
    GoogleTagHelper::setShared(nullptr);
    startTagManager();
    // Counted after the start, so that pushes made while starting do not matter.
    const std::size_t before = pushes().size();
    // One builder from each of the three classes, because each has to cope without the helper.
    MenuGTMTag::trackMenuOpenClose();
    PDPGTMTag::buttonAltImageProductPage();
    SortFilterGTMTag::buttonApply();
    EXPECT_EQ(pushes().size(), before);
}
