/*
 * Registers the settings screens on demand, so that a caller can ask for one by name without a
 * set-up call of its own.
 */
#include "Shell/DebugPanel.h"

#include "Shell/AppSettingsViewController.h"
#include "Shell/EnvironmentTableViewController.h"
#include "Shell/GoToWebViewController.h"

void DebugPanel::registerStoryboard() {
    using platform::Storyboard;
    // One identifier stands for all four. It is registered first, so finding it skips the rest;
    // after a clear it is gone and all four are registered again.
    if (Storyboard::has(kStoryboard, kAppSettings)) return;
    Storyboard::registerViewController(kStoryboard, kAppSettings, [] { return std::make_shared<AppSettingsViewController>(); });
    Storyboard::registerViewController(kStoryboard, kEnvironmentList,
                                       [] { return std::make_shared<EnvironmentTableViewController>(); });
    Storyboard::registerViewController(kStoryboard, kEnvironmentDetail,
                                       [] { return std::make_shared<EnvironmentDetailViewController>(); });
    Storyboard::registerViewController(kStoryboard, kGoToWebView, [] { return std::make_shared<GoToWebViewController>(); });
}

std::shared_ptr<platform::ViewController> DebugPanel::instantiate(const char* identifier) {
    registerStoryboard();
    return platform::Storyboard::instantiate(kStoryboard, identifier);
}
