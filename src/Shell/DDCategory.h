#pragma once

#include <memory>
#include <optional>
#include <string>

class KVTCategory;
class KVTFilterItem;
class KVTMenu;
class KVTSubMenu;

// One row of any side menu (the SHOP tree, the other menu tabs) and of the
// grid's department filter: what the link routing needs to follow it and
// what the menus need to draw and tag it. Rows are shared: the menu data and
// the menu screens hold the same objects.
class DDCategory {
public:
    using Text = std::optional<std::string>;

    bool doesChildExist = false; // the row opens a lower level
    bool isChildFetched = false; // that level is known; opening it needs no fetch
    bool isSelected = false;     // department filter
    bool indent = false;         // department filter
    bool showStoreFront = false; // a "Content" or "Grid" link opens the store-front page
    Text link;                   // link target; also the path of the row's children
    Text displayName;
    Text linkType; // "Bar" marks a divider
    Text cmTag;
    Text wapLink;
    Text imageURL;
    Text rootName; // "Self" for the SHOP root, "Account" for account rows, else the parent menu
    Text identifier;
    Text scheme;
    Text refinement; // department filter
    Text id;         // department filter
    Text borderColorHex;
    Text colorHex;

    // The fixed rows.
    static std::shared_ptr<DDCategory> initWithTopMenu();
    static std::shared_ptr<DDCategory> initWithTodaysSpecialMenu();
    static std::shared_ptr<DDCategory> initWithTouchIdMenu();
    static std::shared_ptr<DDCategory> initWithDebugMenu();
    static std::shared_ptr<DDCategory> initWithSignInMenu();
    static std::shared_ptr<DDCategory> initWithInboxMenu();
    static std::shared_ptr<DDCategory> initWithDividerBar();

    // Rows of the navigation answer.
    static std::shared_ptr<DDCategory> initWithModelMenu(const KVTMenu& menu);
    static std::shared_ptr<DDCategory> initWithModelSubMenu(const KVTSubMenu& subMenu, const Text& rootName);

    // Rows of the department filter.
    static std::shared_ptr<DDCategory> initWithCategory(const KVTCategory& category, const Text& filterTerm);
    static std::shared_ptr<DDCategory> initWithFilterItem(const KVTFilterItem& item, const Text& rootName);

    // The lower level is now known, and whether it has rows.
    void setdoesChildExist(bool exists) {
        isChildFetched = true;
        doesChildExist = exists;
    }
    // The label followed by " - ".
    std::string description() const;
    static bool stringContainsAlphabets(const std::string& text);
};
