#pragma once

#include <string>

#include "Platform/Net/HTTP.h"

// The service calls the application delegate makes at launch and at the life
// cycle events. Stateless: what it remembers lives in the user defaults.
class KVTFacadeAppDelegate {
public:
    KVTFacadeAppDelegate() = delete;

    // The start-up calls, each started on the main thread and returning at
    // once: crash reporter, side-menu fetch, Touch ID check, no URL cache,
    // audio session, debug flags, settings fetch, favorites fetch, and the
    // keychain wipe of a first run.
    static void callSetup();
    static void deleteKeyChain();
    static void fetchDrillDown();
    static void enterForeground();
    static void settingsCall();
    static void pictureInPicture();
    // The home-page tags and the tracking pixel, 5 s later.
    static void throwHomePageAfterDelay();
    static void appTerminated();
    static void showDebugPanel();
    static void checkOnAppStartup();
    static platform::HTTPRequest& updateGlobalHeader(platform::HTTPRequest& request);
    static std::string getUserAgent();
    // Routes a URL of 2 characters or more on the main queue, after the current callback.
    static void readDeepLinkUrl(const std::string& url);
    static void enableTouchId();
    // YES exactly once per installation.
    static bool isFirstTimeAppRun();

    static constexpr double kHomePageTagDelay = 5.0;
};
