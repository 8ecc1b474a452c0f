#include "Shell/MenuViewData.h"

#include "Model/KVTDrillDown.h"

MenuViewData& MenuViewData::sharedInstance() {
    static MenuViewData* instance = new MenuViewData(); // lives for the process
    return *instance;
}

void MenuViewData::fetchDrillDown() {
    if (drillDownMenu_ && !drillDownMenu_->menu.empty()) return;
    callNavigationApi();
}

void MenuViewData::callNavigationApi() {
    KVTDrillDown::fetchDrillDown(std::string(), [](std::shared_ptr<KVTDrillDown> answer, bool) {
        MenuViewData::sharedInstance().setDrillDownMenu(std::move(answer));
    });
}
