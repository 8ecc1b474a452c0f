#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Shell/DDCategory.h"

class KVTDrillDown;
class KVTMenu;

// One level of the SHOP tree: the rows it shows, by their index in the row
// list, in display order. "backIndex" is the key of the level itself.
struct MenuLevel {
    std::string backIndex;
    std::optional<std::vector<std::string>> forwardIndex; // absent: the level shows nothing
};

using MenuCategories = std::vector<std::shared_ptr<DDCategory>>;
using MenuStructure = std::map<std::string, MenuLevel>;

// The side menu's SHOP tree for the whole process: a flat list of rows, each
// addressed by its position, and a level table keyed by the decimal index of
// the row that opens the level ("0" for the root). The tree is built level by
// level from the navigation answers; the health-and-fitness level is fetched
// right behind the root, and the Pellix menu of the app's menu resource hangs
// below vitamins and supplements. Main thread only.
class MenuViewData {
public:
    // The Pellix entry level's key: not a number, so no row's level can take it.
    static constexpr const char* kPellixLevelKey = "pellix";
    static constexpr const char* kRootLevelKey = "0";
    // The name of the menu resource (type "json").
    static constexpr const char* kPellixResourceName = "torvel-pellix-app-menu";

    static MenuViewData& sharedInstance();

    // Loads the root level unless an answer with menu entries is already held.
    void fetchDrillDown();
    void callNavigationApi();
    // A root build from the held answer (the SHOP menu, when it has no rows).
    void initializeSlideMenu();
    // A root build from the answer, then the health-and-fitness level; an
    // answer without menu entries builds nothing.
    void initializeData(const std::shared_ptr<KVTDrillDown>& answer);
    void populateCategories(const KVTDrillDown& answer, long backIndex);
    void fetchHealthAndFitnessNavigation(long index);
    // Adds the level of row k from one category's answer; true when it added
    // at least one category row.
    bool populateNextCategories(const KVTDrillDown& answer, long backIndex);
    // The menu resource as a navigation answer; null when it cannot be read.
    static std::shared_ptr<KVTDrillDown> readFromFile();
    void fetchPellix(long index);
    void forwardIndexArray(const KVTMenu& entry, long backIndex);
    void addTodaysSpecialMenu();
    void addDividerBar();

    // The row list and level table, handed out by reference: a menu screen
    // keeps the very objects, so rows and levels added later reach it. A root
    // build replaces both.
    std::shared_ptr<MenuCategories> categories() const { return categories_; }
    std::shared_ptr<MenuStructure> structure() const { return structure_; }
    // -1 while unset.
    std::int64_t healthandfitnessCategoryIndex() const { return healthandfitnessCategoryIndex_; }
    std::int64_t vitaminsandsupplementCategoryIndex() const { return vitaminsandsupplementCategoryIndex_; }
    // The last root navigation answer; null until one arrived.
    std::shared_ptr<KVTDrillDown> drillDownMenu() const { return drillDownMenu_; }
    void setDrillDownMenu(std::shared_ptr<KVTDrillDown> answer) { drillDownMenu_ = std::move(answer); }

    // Counts root builds: a level answer asked for under an older build
    // belongs to rows that no longer exist and is dropped.
    std::uint64_t buildGeneration() const { return buildGeneration_; }

    // The key of the level that row `index` opens.
    static std::string levelKey(long index) { return std::to_string(index); }
    // The row shown for an index text of a level, or null.
    std::shared_ptr<DDCategory> rowAt(long index) const;

    // Back to a fresh process (tests).
    void reset();

private:
    MenuViewData();
    long append(std::shared_ptr<DDCategory> row);

    std::shared_ptr<MenuCategories> categories_;
    std::shared_ptr<MenuStructure> structure_;
    std::int64_t healthandfitnessCategoryIndex_ = -1;
    std::int64_t vitaminsandsupplementCategoryIndex_ = -1;
    std::shared_ptr<KVTDrillDown> drillDownMenu_;
    std::uint64_t buildGeneration_ = 0;
};
