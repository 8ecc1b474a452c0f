/*
 * Makes the rows of the menus and the department filter from three sources: constants, the
 * navigation answer and the filter data. Each factory returns a new row and leaves fields it does
 * not set at their defaults. The two child flags work as a pair: rows whose children are already
 * known are marked fetched, while the others claim children until setdoesChildExist records the
 * real answer.
 */
#include "Shell/DDCategory.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "Foundation/URLManager.h"
#include "Model/KVTCategory.h"
#include "Model/KVTDrillDown.h"
#include "Model/KVTListOfFilters.h"

namespace {

// Leaves both child flags false, so a fixed row opens no lower level. The plain C strings must not
// be null, as they are assigned to strings; a missing root name or tag is passed as nullopt.
std::shared_ptr<DDCategory> fixedRow(const char* name, const char* link, const char* type, const char* identifier,
                                     DDCategory::Text rootName, const char* color, const char* border,
                                     DDCategory::Text tag) {
    auto row = std::make_shared<DDCategory>();
    row->displayName = name;
    row->link = link;
    row->linkType = type;
    row->identifier = identifier;
    row->rootName = std::move(rootName);
    row->colorHex = color;
    row->borderColorHex = border;
    row->cmTag = std::move(tag);
    return row;
}

// The label "Shoes" gives "Menu-_-Header-_-Shoes".
std::string menuHeaderTag(const DDCategory::Text& label) {
    // As "%@" prints a missing label.
    return "Menu-_-Header-_-" + label.value_or("(null)");
}

} // namespace

std::shared_ptr<DDCategory> DDCategory::initWithTopMenu() {
    return fixedRow("Back", "", "Header", "BackToMain", std::nullopt, "#dbeef3", "#FFDEDD", std::nullopt);
}

std::shared_ptr<DDCategory> DDCategory::initWithTodaysSpecialMenu() {
    auto row = fixedRow("Today's Special", "todays-special", "SpecialProduct", "TodaysSpecial", std::nullopt, "#dbeef3",
                        "#FFDEDD", std::string("Menu-_-Header-_-TS"));
    row->imageURL = "justsomething";
    return row;
}

std::shared_ptr<DDCategory> DDCategory::initWithTouchIdMenu() {
    return fixedRow("Security Settings", "TouchId", "TouchId", "TouchId", std::string("Account"), "#dbeef3", "#FFDEDD",
                    std::string("Account-_-TouchId"));
}

std::shared_ptr<DDCategory> DDCategory::initWithDebugMenu() {
    return fixedRow("Debug", "DebugView", "DebugView", "DebugView", std::string("Self"), "#dbeef3", "#FFDEDD",
                    std::nullopt);
}

std::shared_ptr<DDCategory> DDCategory::initWithSignInMenu() {
    auto row = fixedRow("Sign In", "", "WebView", "SignIn", std::string("Account"), "#c1cdcd", "#FFDEDD",
                        std::string("Account-_-SignIn"));
    // The server address is read when the row is made, so a later change of it does not reach an
    // existing row.
    row->link = URLManager::sharedInstance().apiserver().value_or("(null)") + "/signin";
    return row;
}

std::shared_ptr<DDCategory> DDCategory::initWithInboxMenu() {
    return fixedRow("Inbox", "Inbox", "Native", "SignIn", std::string("Account"), "#c1cdcd", "#FFDEDD",
                    std::string("Inbox-_-Open"));
}

// Name and link are empty strings, not missing values, so a test for a missing name will not find
// a divider; its type does.
std::shared_ptr<DDCategory> DDCategory::initWithDividerBar() {
    return fixedRow("", "", "Bar", "Bar", std::nullopt, "#F5F5F5", "#F5F5F5", std::nullopt);
}

std::shared_ptr<DDCategory> DDCategory::initWithModelMenu(const KVTMenu& menu) {
    auto row = std::make_shared<DDCategory>();
    row->displayName = menu.name;
    row->identifier = menu.name;
    row->linkType = menu.type;
    row->link = menu.link;
    // The sub-menus arrive together with the menu, so nothing is left to fetch and an empty list
    // settles that there is no lower level.
    row->isChildFetched = true;
    row->doesChildExist = !menu.subMenu.empty();
    row->rootName = "Self";
    row->colorHex = "#FFFFFF";
    row->borderColorHex = "#FFFFFF";
    row->cmTag = menuHeaderTag(row->displayName);
    return row;
}

std::shared_ptr<DDCategory> DDCategory::initWithModelSubMenu(const KVTSubMenu& subMenu, const Text& rootName) {
    auto row = std::make_shared<DDCategory>();
    row->displayName = subMenu.name;
    row->identifier = subMenu.name;
    row->imageURL = "";
    row->colorHex = "#FFFFFF";
    row->borderColorHex = "#FFFFFF";
    row->link = subMenu.link;
    row->wapLink = subMenu.wapLink;
    row->scheme = subMenu.scheme;
    row->cmTag = subMenu.cmTag;
    row->linkType = subMenu.type;
    // Nothing is known of the next level yet, so children are assumed until a fetch tells
    // otherwise.
    row->isChildFetched = false;
    row->doesChildExist = true;
    row->rootName = rootName;
    // Account rows are leaves. The match is exact, including case, and a missing root name keeps
    // the assumed children.
    if (rootName && *rootName == "Account") row->doesChildExist = false;
    return row;
}

std::shared_ptr<DDCategory> DDCategory::initWithCategory(const KVTCategory& category, const Text& filterTerm) {
    auto row = std::make_shared<DDCategory>();
    row->displayName = category.name;
    row->link = category.id;
    row->identifier = category.id;
    row->id = category.id;
    row->isChildFetched = true;
    row->doesChildExist = true;
    row->rootName = "CategoryChain";
    row->colorHex = "#FFFFFF";
    row->borderColorHex = "#FFFFFF";
    row->cmTag = menuHeaderTag(row->displayName);

    // The filter term up to its last lettered part, then this category's id.
    std::string term = filterTerm.value_or("");
    // Taking unsigned char keeps bytes above 127 from reaching toupper as negative values, which
    // is undefined. The id added later keeps its own case.
    std::transform(term.begin(), term.end(), term.begin(), [](unsigned char c) { return std::toupper(c); });
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at each dash and keeps empty parts, so joining restores the same dashes. An empty
    // term still yields one empty part.
    for (;;) {
        auto dash = term.find('-', start);
        parts.push_back(term.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    // Searches from the end and drops the last part holding a letter; digit-only parts behind it
    // stay. With "ab-12-cd-34" and id "X9", CD goes and the refinement becomes "AB-12-34-X9".
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        if (stringContainsAlphabets(*it)) {
            // A reverse iterator's base lies one element further on, so stepping once before
            // taking it lands on the matched part. The erase invalidates the iterator, so the loop
            // must end here.
            parts.erase(std::next(it).base());
            break;
        }
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? "-" : "") + parts[i];
    // The dash is added even when nothing is left of the term: both an empty term and "abc" give
    // "-X9" for id "X9".
    row->refinement = joined + "-" + category.id.value_or("(null)");
    return row;
}

std::shared_ptr<DDCategory> DDCategory::initWithFilterItem(const KVTFilterItem& item, const Text& rootName) {
    auto row = std::make_shared<DDCategory>();
    row->displayName = item.name;
    row->imageURL = "";
    row->colorHex = "#FFFFFF";
    row->borderColorHex = "#FFFFFF";
    // The refinement serves as link and as filter value alike, so code changing one of them on a
    // row must keep the other in step.
    row->link = item.refinement;
    row->refinement = item.refinement;
    row->identifier = item.filterItemsIdentifier;
    row->id = item.filterItemsIdentifier;
    row->isChildFetched = false;
    row->doesChildExist = true;
    row->rootName = rootName;
    if (rootName && *rootName == "Account") row->doesChildExist = false;
    return row;
}

std::string DDCategory::description() const { return displayName.value_or("(null)") + " - "; }

// Counts ASCII letters alone, whatever the locale: "12A" is true, while "", "123" and an accented
// letter by itself are false. initWithCategory relies on this to choose the part it drops.
bool DDCategory::stringContainsAlphabets(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}
