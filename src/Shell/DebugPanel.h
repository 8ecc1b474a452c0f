#pragma once

#include <memory>

#include "Platform/UI/ViewController.h"

// The screens of the settings storyboard "KVTSettings": the debug panel, the
// environment list and detail, and the URL screen.
class DebugPanel {
public:
    DebugPanel() = delete;

    static constexpr const char* kStoryboard = "KVTSettings";
    static constexpr const char* kAppSettings = "AppSettingsViewController";
    static constexpr const char* kEnvironmentList = "EnvironmentTableViewController";
    static constexpr const char* kEnvironmentDetail = "EnvironmentDetailViewController";
    static constexpr const char* kGoToWebView = "GoToWebViewController";

    // Registers the storyboard's screens (again after a clear).
    static void registerStoryboard();
    static std::shared_ptr<platform::ViewController> instantiate(const char* identifier);
};
