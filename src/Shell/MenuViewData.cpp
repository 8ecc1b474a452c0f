/*
 * Builds the SHOP tree as one flat list of rows plus a table of levels that name rows by index. A
 * navigation answer passes through callNavigationApi to initializeData, which builds the root and
 * then asks for the health-and-fitness level; that answer's callback in turn hangs the menu
 * resource's levels below the vitamins row. The order is fixed, because each step needs a row
 * index stored by the one before. Within a build rows are only appended, which keeps stored
 * indices valid, and a build counter tells late answers from current ones.
 */
#include "Shell/MenuViewData.h"

#include <nlohmann/json.hpp>

#include "Foundation/NSString+Helpers.h"
#include "Model/KVTDrillDown.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/ValueJson.h"

namespace {

// Absent text equals nothing, not even an empty string, so entries without a name or link fail the
// tests below.
bool sameText(const std::optional<std::string>& text, std::string_view other) {
    return text && isEqualIgnoringCase(*text, other);
}

// Rows below these Pellix entries open a level of their own.
bool pellixEntryWithLevels(const std::optional<std::string>& name) {
    for (const char* entry : {"Ingredients", "A-C", "D-L", "M-Z"})
        if (sameText(name, entry)) return true;
    return false;
}

} // namespace

MenuViewData::MenuViewData()
    : categories_(std::make_shared<MenuCategories>()), structure_(std::make_shared<MenuStructure>()) {}

MenuViewData& MenuViewData::sharedInstance() {
    static MenuViewData* instance = new MenuViewData(); // lives for the process
    return *instance;
}

// The counter is raised, not set back to zero: an answer still under way carries an older number,
// which could otherwise match a later build and write into its rows.
void MenuViewData::reset() {
    categories_ = std::make_shared<MenuCategories>();
    structure_ = std::make_shared<MenuStructure>();
    healthandfitnessCategoryIndex_ = -1;
    vitaminsandsupplementCategoryIndex_ = -1;
    drillDownMenu_.reset();
    ++buildGeneration_;
}

// Gives null for -1, the value of an unset index, as well as for positions past the end.
std::shared_ptr<DDCategory> MenuViewData::rowAt(long index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= categories_->size()) return nullptr;
    return (*categories_)[static_cast<std::size_t>(index)];
}

// The returned position is the row's address in the level table, so a row must go at the end:
// inserting elsewhere would shift the rows that stored keys point to.
long MenuViewData::append(std::shared_ptr<DDCategory> row) {
    categories_->push_back(std::move(row));
    return static_cast<long>(categories_->size()) - 1;
}

void MenuViewData::fetchDrillDown() {
    if (drillDownMenu_ && !drillDownMenu_->menu.empty()) return;
    callNavigationApi();
}

void MenuViewData::callNavigationApi() {
    // The answer is stored before the build, whatever it is. A null or empty one builds nothing,
    // so the rows of the last build stay and the next fetchDrillDown asks again.
    KVTDrillDown::fetchDrillDown(std::string(), [](std::shared_ptr<KVTDrillDown> answer, bool) {
        auto& data = MenuViewData::sharedInstance();
        data.setDrillDownMenu(answer);
        data.initializeData(answer);
    });
}

void MenuViewData::initializeSlideMenu() { initializeData(drillDownMenu_); }

void MenuViewData::initializeData(const std::shared_ptr<KVTDrillDown>& answer) {
    if (!answer || answer->menu.empty()) return;
    populateCategories(*answer, -1);
    // Must follow populateCategories, which finds this index. Without an "HF" row it is still -1
    // and the call returns at once.
    fetchHealthAndFitnessNavigation(static_cast<long>(healthandfitnessCategoryIndex_));
}

// Lays out the root in display order. With one HeaderLink entry and then a Shop entry of two
// children, row 0 is today's special, 1 the link, 2 the divider, 3 and 4 the children, and the
// root level lists "0" to "4".
void MenuViewData::populateCategories(const KVTDrillDown& answer, long) {
    // New objects instead of emptied ones: a screen holding the previous list and table keeps a
    // pair whose indices still fit each other.
    categories_ = std::make_shared<MenuCategories>();
    structure_ = std::make_shared<MenuStructure>();
    healthandfitnessCategoryIndex_ = -1;
    vitaminsandsupplementCategoryIndex_ = -1;
    ++buildGeneration_;

    std::vector<std::string> root;
    addTodaysSpecialMenu();
    root.push_back(levelKey(0));
    for (const auto& entry : answer.menu) {
        if (!entry) continue;
        if (sameText(entry->displayType, "HeaderLink")) {
            root.push_back(levelKey(append(DDCategory::initWithModelMenu(*entry))));
        } else if (sameText(entry->name, "Shop")) {
            addDividerBar();
            root.push_back(levelKey(static_cast<long>(categories_->size()) - 1));
            for (const auto& sub : entry->subMenu) {
                if (!sub) continue;
                long index = append(DDCategory::initWithModelSubMenu(*sub, std::string("Self")));
                root.push_back(levelKey(index));
                if (sameText(sub->link, "HF")) healthandfitnessCategoryIndex_ = index;
            }
        }
    }
    (*structure_)[kRootLevelKey] = MenuLevel{levelKey(-1), std::move(root)};
}

void MenuViewData::fetchHealthAndFitnessNavigation(long index) {
    if (index < 0 || index != healthandfitnessCategoryIndex_) return;
    auto row = rowAt(index);
    if (!row) return;
    // Set before the request goes out, so the row already counts as fetched while the answer is
    // under way.
    row->isChildFetched = true;
    const std::uint64_t generation = buildGeneration_;
    KVTDrillDown::fetchDrillDown(row->link, [generation, index, row](std::shared_ptr<KVTDrillDown> answer, bool answered) {
        auto& data = MenuViewData::sharedInstance();
        // A newer root build owns other rows now.
        if (generation != data.buildGeneration_) return;
        if (!answered || !answer) {
            // Not known after all: the SHOP menu fetches it when the row is opened.
            row->isChildFetched = false;
            return;
        }
        row->setdoesChildExist(data.populateNextCategories(*answer, index));
        if (data.vitaminsandsupplementCategoryIndex_ >= 0)
            data.fetchPellix(static_cast<long>(data.vitaminsandsupplementCategoryIndex_));
    });
}

// Takes only the entries named Featured and Department, in the answer's order. The level is stored
// even when the result is false, so its key exists either way.
bool MenuViewData::populateNextCategories(const KVTDrillDown& answer, long backIndex) {
    std::vector<std::string> forward;
    bool added = false;
    for (const auto& entry : answer.menu) {
        if (!entry) continue;
        const bool featured = sameText(entry->name, "Featured");
        if (featured && !entry->subMenu.empty()) {
            addDividerBar();
            forward.push_back(levelKey(static_cast<long>(categories_->size()) - 1));
        }
        if (!featured && !sameText(entry->name, "Department")) continue;
        for (const auto& sub : entry->subMenu) {
            if (!sub) continue;
            auto row = DDCategory::initWithModelSubMenu(*sub, entry->name);
            long index = append(row);
            forward.push_back(levelKey(index));
            added = true;
            // This row's level comes from the menu resource, not from a request of its own, so it
            // counts as fetched and its index is kept for fetchPellix.
            if (sameText(sub->link, "HF0035")) {
                row->isChildFetched = true;
                vitaminsandsupplementCategoryIndex_ = index;
            }
        }
    }
    (*structure_)[levelKey(backIndex)] = MenuLevel{levelKey(backIndex), std::move(forward)};
    return added;
}

std::shared_ptr<KVTDrillDown> MenuViewData::readFromFile() {
    auto text = platform::readFile(platform::Paths::resource(std::string(kPellixResourceName) + ".json"));
    if (!text) return nullptr;
    auto json = platform::parseJson(*text);
    if (json.is_discarded()) return nullptr;
    return KVTDrillDown::modelObjectWithDictionary(platform::fromJson(json));
}

// Stores two levels over the same new rows: the vitamins row's, with the resource entries alone,
// and the Pellix entry level, which puts the health-and-fitness and vitamins rows ahead of them.
// When the resource cannot be read, the first is empty and the second holds just those two rows.
void MenuViewData::fetchPellix(long index) {
    auto vitamins = rowAt(index);
    if (!vitamins) return;
    auto resource = readFromFile();
    vitamins->isChildFetched = true;
    std::vector<std::string> forward;
    std::vector<std::string> entry{levelKey(static_cast<long>(healthandfitnessCategoryIndex_)), levelKey(index)};
    if (resource) {
        for (const auto& menu : resource->menu) {
            if (!menu) continue;
            auto row = DDCategory::initWithModelMenu(*menu);
            row->isChildFetched = true;
            long rowIndex = append(row);
            forward.push_back(levelKey(rowIndex));
            entry.push_back(levelKey(rowIndex));
            forwardIndexArray(*menu, rowIndex);
        }
    }
    (*structure_)[levelKey(index)] = MenuLevel{levelKey(index), std::move(forward)};
    (*structure_)[kPellixLevelKey] = MenuLevel{kPellixLevelKey, std::move(entry)};
}

// Appends each child directly followed by its leaves, so sibling indices can have gaps. With
// backIndex 20, a child without leaves is row 21, the next with two leaves is 22 followed by 23
// and 24, and a third is 25; level "20" lists 21, 22 and 25. Its level is written inside the loop,
// so an entry without children gets none.
void MenuViewData::forwardIndexArray(const KVTMenu& entry, long backIndex) {
    std::vector<std::string> forward;
    for (const auto& sub : entry.subMenu) {
        if (!sub) continue;
        auto row = DDCategory::initWithModelSubMenu(*sub, entry.name);
        row->isChildFetched = true;
        // Decided by the row's rootName, not by the leaves found below it.
        row->doesChildExist = pellixEntryWithLevels(row->rootName);
        long subIndex = append(row);
        std::vector<std::string> children;
        for (const auto& leaf : sub->subMenu) {
            if (!leaf) continue;
            auto leafRow = DDCategory::initWithModelSubMenu(*leaf, entry.name);
            leafRow->isChildFetched = true;
            leafRow->doesChildExist = false;
            children.push_back(levelKey(append(leafRow)));
        }
        MenuLevel level{levelKey(subIndex), std::nullopt};
        if (!children.empty()) level.forwardIndex = std::move(children);
        (*structure_)[levelKey(subIndex)] = std::move(level);
        forward.push_back(levelKey(subIndex));
        (*structure_)[levelKey(backIndex)] = MenuLevel{levelKey(backIndex), forward};
    }
}

void MenuViewData::addTodaysSpecialMenu() { append(DDCategory::initWithTodaysSpecialMenu()); }

void MenuViewData::addDividerBar() { append(DDCategory::initWithDividerBar()); }
