/*
 * Fetches the settings and applies them in a fixed order, ending in two hooks that the app
 * installs. The hooks live in one slot behind a mutex. A failed request returns before anything is
 * applied.
 */
#include "Model/KVTFacadeSettings.h"

#include <mutex>

#include "Foundation/KVTImageCache.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/Settings.h"
#include "Platform/Core/Console.h"
#include "Platform/UI/Application.h"

namespace {

std::mutex& hooksMutex() {
    static std::mutex m;
    return m;
}

// Built at first use, so a call during static initialisation finds it ready. Callers hold
// hooksMutex while they use the reference.
KVTFacadeSettings::ApplyHooks& hooksSlot() {
    static KVTFacadeSettings::ApplyHooks hooks;
    return hooks;
}

std::string describe(const std::optional<KVTURLResponse>& response) {
    if (!response) return "(null)";
    return "<response: " + response->url + " status " + std::to_string(response->statusCode) + ">";
}

} // namespace

void KVTFacadeSettings::setApplyHooks(ApplyHooks hooks) {
    std::lock_guard<std::mutex> lock(hooksMutex());
    hooksSlot() = std::move(hooks);
}

KVTFacadeSettings::ApplyHooks KVTFacadeSettings::applyHooks() {
    std::lock_guard<std::mutex> lock(hooksMutex());
    return hooksSlot();
}

void KVTFacadeSettings::fetchSettings(std::function<void(const std::optional<KVTError>&)> finished) {
    const std::string path = "api/settings";
    KVTNetworkingManager::request(
        path, "GET", platform::Value(), false, false,
        [path, finished](const std::optional<KVTURLResponse>& response, const platform::Value& answer,
                         const std::optional<KVTError>& error) {
            if (error) {
                platform::Console::log("Error: " + path + " " + error->description() + ", " + describe(response) +
                                       ", " + answer.description());
                if (finished) finished(error);
                return;
            }
            parseSettings(answer);
            if (finished) finished(std::nullopt);
        });
}

void KVTFacadeSettings::parseSettings(const platform::Value& answer) {
    platform::Application::shared().setApplicationIconBadgeNumber(0);
    // Must come before the hooks below, which would otherwise run on the previous settings.
    Settings::sharedInstance().parseSettingsWithDict(answer);
    KVTImageCache::bustImageCache();
    // Works on a copy, so no lock is held while a hook runs: a hook may call setApplyHooks without
    // deadlock, and the change counts from the next apply.
    ApplyHooks hooks = applyHooks();
    if (hooks.saveSplashImages) hooks.saveSplashImages();
    if (hooks.startTagManager) hooks.startTagManager();
}
