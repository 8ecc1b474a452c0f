#pragma once

#include "Model/KVTModelObject.h"

// An entry at any level below a top-level shop entry; holds more of itself.
class KVTSubMenu : public KVTModel<KVTSubMenu> {
public:
    KVTList<std::shared_ptr<KVTSubMenu>> subMenu;
    std::optional<std::string> type; // link type of the row
    std::optional<std::string> cmTag;
    std::optional<std::string> name;
    std::optional<std::string> link;    // also the path that loads the entry's children
    std::optional<std::string> wapLink; // path of the entry's web page on the API server
    std::optional<std::string> scheme;  // "https" when that page must be opened over https
    double productCount = 0;

    static const KVTFieldTable<KVTSubMenu>& fields() {
        static const KVTFieldTable<KVTSubMenu> table{
            listField("SubMenu", &KVTSubMenu::subMenu),
            textField("Type", &KVTSubMenu::type),
            textField("CmTag", &KVTSubMenu::cmTag),
            textField("Name", &KVTSubMenu::name),
            textField("Link", &KVTSubMenu::link),
            textField("WapLink", &KVTSubMenu::wapLink),
            textField("Scheme", &KVTSubMenu::scheme),
            numberField("ProductCount", &KVTSubMenu::productCount),
        };
        return table;
    }
};

// A top-level shop menu entry.
class KVTMenu : public KVTModel<KVTMenu> {
public:
    std::optional<std::string> imageUrl;
    KVTList<std::shared_ptr<KVTSubMenu>> subMenu;
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::optional<std::string> link;
    std::optional<std::string> scheme;
    std::optional<std::string> displayType; // "HeaderLink" rows are treated apart

    static const KVTFieldTable<KVTMenu>& fields() {
        static const KVTFieldTable<KVTMenu> table{
            textField("ImageUrl", &KVTMenu::imageUrl),
            listField("SubMenu", &KVTMenu::subMenu),
            textField("Name", &KVTMenu::name),
            textField("Type", &KVTMenu::type),
            textField("Link", &KVTMenu::link),
            textField("Scheme", &KVTMenu::scheme),
            textField("DisplayType", &KVTMenu::displayType),
        };
        return table;
    }
};

// An entry of the Pellix list.
class KVTPellixMenu : public KVTModel<KVTPellixMenu> {
public:
    KVTList<std::shared_ptr<KVTSubMenu>> subMenu;
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::optional<std::string> link;

    static const KVTFieldTable<KVTPellixMenu>& fields() {
        static const KVTFieldTable<KVTPellixMenu> table{
            listField("SubMenu", &KVTPellixMenu::subMenu),
            textField("Name", &KVTPellixMenu::name),
            textField("Type", &KVTPellixMenu::type),
            textField("Link", &KVTPellixMenu::link),
        };
        return table;
    }
};

// One navigation answer.
class KVTDrillDown : public KVTModel<KVTDrillDown> {
public:
    KVTList<std::shared_ptr<KVTPellixMenu>> pellixMenu;
    KVTList<std::shared_ptr<KVTMenu>> menu;

    // A placeholder of the Pellix shop's prototype: takes nothing, changes nothing.
    void pellixprototype() {}

    // GETs one level of the shop menu: the root for no or an empty link, else
    // the children of the entry with that link. The block runs once on the
    // main run loop (KVTDrillDown+Fetch.cpp).
    using Block = std::function<void(std::shared_ptr<KVTDrillDown> drillDown, bool answered)>;
    static void fetchDrillDown(const std::optional<std::string>& link, Block block);

    static const KVTFieldTable<KVTDrillDown>& fields() {
        static const KVTFieldTable<KVTDrillDown> table{
            listField("PellixMenu", &KVTDrillDown::pellixMenu),
            listField("Menu", &KVTDrillDown::menu),
        };
        return table;
    }
};
