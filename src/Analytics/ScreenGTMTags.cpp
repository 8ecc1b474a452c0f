// The three screen tag builders: each operation makes one action event and
// hands it to the hub.

#include "Analytics/AnalyticsText.h"
#include "Analytics/GoogleTagHelper.h"
#include "Analytics/MenuGTMTag.h"
#include "Analytics/PDPGTMTag.h"
#include "Analytics/SortFilterGTMTag.h"

using analyticstext::lowercase;
using platform::Value;

namespace {

// Common exit of the three builders; without a registered hub the event is dropped. The
// non-interaction flag is the number 0 unless given, while the product-page events pass a boolean
// false, so its type differs between them.
void push(const std::string& category, const std::string& action, const std::string& label,
          const Value& nonInteraction = Value(0)) {
    if (auto hub = GoogleTagHelper::shared())
        hub->dataLayerPush(Value::dictionary({{"event", "metric"},
                                              {"metrics_event_category", category},
                                              {"metrics_event_action", action},
                                              {"metrics_event_label", label},
                                              {"metrics_event_value", "0"},
                                              {"metrics_event_is_non_interaction", nonInteraction}}));
}

void gridFilter(const std::string& action, const std::string& label) { push("RE:gridfilter", action, label); }

std::string wordOrNull(const std::optional<std::string>& s) { return analyticstext::orNull(s); }

// "NA" in any letter case marks a menu part that has no value.
bool isNA(const std::string& part) { return analyticstext::uppercase(part) == "NA"; }

// A row tag taken apart; category already carries the "RE:" prefix, while parts keeps the raw
// pieces.
struct MenuParts {
    std::vector<std::string> parts;
    std::string category, action;
};

// "Shop-_-Women-_-Shoes" gives category "RE:Shop" and action "Women", and leaves "Shoes" in
// parts[2] for the label. Without a tag, category and action are empty and the callers still push
// an event.
MenuParts menuParts(const std::optional<std::string>& rowTag) {
    MenuParts m;
    if (rowTag) m.parts = analyticstext::split(*rowTag, "-_-");
    m.category = m.parts.empty() ? "" : "RE:" + m.parts[0];
    m.action = m.parts.size() > 1 ? m.parts[1] : "";
    return m;
}

} // namespace

void SortFilterGTMTag::buttonFilterOnProductGrid() { gridFilter("open", ""); }
void SortFilterGTMTag::buttonClearAll() { gridFilter("selections", "clearall"); }
void SortFilterGTMTag::buttonApply() { gridFilter("selections", "apply"); }
void SortFilterGTMTag::buttonCancel() { gridFilter("selections", "cancel"); }
// The filter's name becomes the label in lower case; wordOrNull supplies a text when there is
// none.
void SortFilterGTMTag::filterSelected(const std::optional<std::string>& filterName) {
    gridFilter("filter", lowercase(wordOrNull(filterName)));
}
void SortFilterGTMTag::filterDone() { gridFilter("selections", "done"); }
void SortFilterGTMTag::filterCancel() { gridFilter("filter", "back"); }
// Pushes the same event as filterDone, so reports cannot tell the two apart.
void SortFilterGTMTag::buttonFilterDone() { gridFilter("selections", "done"); }
void SortFilterGTMTag::sortCancel() { gridFilter("sortby", "back"); }
void SortFilterGTMTag::buttonSortTag(const std::optional<std::string>& sortTitle) {
    gridFilter("sortby", lowercase(wordOrNull(sortTitle)));
}
// Equal to sortCancel in the data layer.
void SortFilterGTMTag::buttonSortCancel() { gridFilter("sortby", "back"); }

void MenuGTMTag::trackMenu(const std::optional<std::string>& rowTag) {
    const MenuParts m = menuParts(rowTag);
    std::string label = m.parts.size() > 2 ? m.parts[2] : "";
    // "Shop-_-Women-_-NA" is sent with an empty label.
    if (isNA(label)) label.clear();
    // Only action and label are lower-cased; the category keeps the case of the row tag.
    push(m.category, lowercase(m.action), lowercase(label));
}

void MenuGTMTag::trackMenuSeeAll(const std::optional<std::string>& rowTag) {
    const MenuParts m = menuParts(rowTag);
    // The label depends on how many parts there are. "Shop-_-Women-_-Shoes" gives "shoes:seeall",
    // but an "NA" third part gives an empty label without the suffix. "Shop-_-Women" gives
    // ":seeall". "Shop" alone falls back to the category, prefix included, and gives
    // "re:shop:seeall".
    std::string label;
    if (m.parts.size() >= 3) label = isNA(m.parts[2]) ? "" : m.parts[2] + ":seeall";
    else if (m.parts.size() == 2) label = ":seeall";
    else if (m.parts.size() == 1) label = m.category + ":seeall";
    push(m.category, lowercase(m.action), lowercase(label));
}

void MenuGTMTag::trackMenuOpenClose() { push("RE:menu", "close", ""); }

void PDPGTMTag::buttonVideoProductPageWithStorefront(const std::optional<std::string>& storefront,
                                                     const std::optional<std::string>& eventAction) {
    // The storefront keeps its case here, and a missing one is sent as "NA".
    push("RE:video", wordOrNull(eventAction), storefront ? *storefront : "NA", Value(false));
}
void PDPGTMTag::buttonVideosProductPage() { push("RE:productpage", "video", "multivideo", Value(false)); }
void PDPGTMTag::buttonAltImageProductPage() { push("RE:productpage", "alt", "zoom", Value(false)); }
