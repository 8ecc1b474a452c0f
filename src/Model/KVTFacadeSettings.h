#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/KVTNetworkingManager.h"
#include "Platform/Core/Value.h"

// Fetches "api/settings" and applies the answer. The neighbours the apply
// reaches (splash download, tag-manager start) sit above this layer, so the
// app registers them at start-up; an unregistered step is skipped.
class KVTFacadeSettings {
public:
    KVTFacadeSettings() = delete;

    struct ApplyHooks {
        // Step 4: download the splash images of the next start
        // (KVTFacadeSplashScreen::saveImageOnDevice).
        std::function<void()> saveSplashImages;
        // Step 5: start the tag manager and analytics from the new settings
        // (the app delegate's googleTagHelper initGtm).
        std::function<void()> startTagManager;
    };

    // Main thread, at start-up, before the first fetch.
    static void setApplyHooks(ApplyHooks hooks);
    static ApplyHooks applyHooks();

    // GET "api/settings" on the API server; an answer is applied on the main
    // queue, a failure logs one line and changes nothing. Either way
    // `finished` is then told on the main queue: no error once applied.
    static void fetchSettings(std::function<void(const std::optional<KVTError>&)> finished = {});

    // In order: icon badge to 0, Settings takes the answer, image cache
    // emptied, splash images saved, tag manager started.
    static void parseSettings(const platform::Value& answer);
};
