#pragma once

#include <memory>

class KVTDrillDown;

// The side menu's SHOP tree, loaded once per process from the navigation answer.
class MenuViewData {
public:
    static MenuViewData& sharedInstance();

    // Loads the root level unless an answer with menu entries is already held.
    void fetchDrillDown();
    void callNavigationApi();

    // The last root navigation answer; null until one arrived.
    std::shared_ptr<KVTDrillDown> drillDownMenu() const { return drillDownMenu_; }
    void setDrillDownMenu(std::shared_ptr<KVTDrillDown> answer) { drillDownMenu_ = std::move(answer); }

private:
    MenuViewData() = default;
    std::shared_ptr<KVTDrillDown> drillDownMenu_;
};
