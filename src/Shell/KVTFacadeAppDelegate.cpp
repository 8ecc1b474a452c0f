/*
 * Hands the application's launch and life cycle events on to the classes that do the work:
 * favorites, settings, side menu, analytics and deep links. callSetup runs the launch sequence and
 * calls several of the other functions, which can also be called singly. Nothing is kept in memory
 * here. The credential wipe and isFirstTimeAppRun each record their first run under a user default
 * of their own, "FirstRun" and "hasRun", so using up one leaves the other untouched.
 */
#include "Shell/KVTFacadeAppDelegate.h"

#include "Account/AccountStatus.h"
#include "Account/TouchIDHelper.h"
#include "Analytics/CoreMetrics.h"
#include "Analytics/DrawbridgeHelper.h"
#include "Analytics/GoogleTagHelper.h"
#include "Features/Account/KVTFacadeUser.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Model/KVTFacadeSettings.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/CrashReporter.h"
#include "Platform/UI/SystemServices.h"
#include "Product/FavoritesManager.h"
#include "Shell/AppDelegate.h"
#include "Shell/DeepLinkHelper.h"
#include "Shell/MenuViewData.h"

using platform::UserDefaults;
using platform::Value;

void KVTFacadeAppDelegate::callSetup() {
    // The reporter's key is a setting of the build, never compiled in.
    platform::CrashReporter::shared().start(platform::Configuration::shared().string("serviceKeys.crashReporter"));
    fetchDrillDown();
    TouchIDHelper::touchIDCheck();
    Helpers::noCache();
    pictureInPicture();
    showDebugPanel();
    settingsCall();
    FavoritesManager::sharedInstance().fetchAllFavorites();
    deleteKeyChain();
}

// On iOS the user defaults go away with an uninstalled app while keychain items can outlive it, so
// a missing "FirstRun" marks a new installation whose leftover credentials must go.
void KVTFacadeAppDelegate::deleteKeyChain() {
    auto& defaults = UserDefaults::standard();
    if (!defaults.object("FirstRun").isNil()) return;
    KVTFacadeUser::deleteAllCredentials();
    // Any value other than nil counts as the mark, as the check above tests only for presence. It
    // is written after the wipe, so a run that ends between the two wipes again at the next
    // launch.
    defaults.set("FirstRun", Value("1strun"));
    defaults.synchronize();
}

void KVTFacadeAppDelegate::fetchDrillDown() { MenuViewData::sharedInstance().fetchDrillDown(); }

void KVTFacadeAppDelegate::enterForeground() { FavoritesManager::sharedInstance().fetchAllFavorites(); }

void KVTFacadeAppDelegate::settingsCall() { KVTFacadeSettings::fetchSettings(); }

// Playback is the category iOS expects of an app whose video continues in picture in picture. A
// refusal is only logged, and the launch goes on.
void KVTFacadeAppDelegate::pictureInPicture() {
    if (!platform::AudioSession::shared().setCategory(platform::kAudioSessionCategoryPlayback))
        platform::Console::log("Audio session setCategory failed");
}

void KVTFacadeAppDelegate::throwHomePageAfterDelay() {
    platform::RunLoop::main().postAfter(kHomePageTagDelay, [] {
        // This tag goes out even when the application delegate is gone, because the check for it
        // comes afterwards.
        CoreMetrics::throwPageViewTagForPageIDWithUL("HOME PAGE", "HOME", std::nullopt, std::nullopt, "");
        // The delegate and its helpers are looked up when the delay ends, not captured when it
        // starts, so each may be missing by then and is tested on its own.
        auto app = AppDelegate::sharedInstance();
        if (!app) return;
        if (auto hub = app->googleTagHelper()) {
            hub->trackPageCategorization("Home Page", "Home Page", {}, nullptr);
            hub->trackPageView("Home Page", "Home Page");
        }
        if (auto pixel = app->drawbridgeHelper()) pixel->trackDrawbridgePixel();
    });
}

void KVTFacadeAppDelegate::appTerminated() {
    auto app = AppDelegate::sharedInstance();
    if (app && app->googleTagHelper()) app->googleTagHelper()->GIAWhenAppTerminates();
}

// Two independent switches: the stored text must be exactly "yes" to turn on the CMS buttons,
// while the panel's default is written when the bundle identifier contains "debug" in lower case.
void KVTFacadeAppDelegate::showDebugPanel() {
    auto& defaults = UserDefaults::standard();
    auto flag = defaults.string("ShouldShowCMSDebugButtons");
    if (flag && *flag == "yes")
        if (auto app = AppDelegate::sharedInstance()) app->setMShouldShowCMSDebugButtons(true);
    if (platform::Bundle::identifier().find("debug") != std::string::npos) {
        defaults.set("ShouldShowDebugPanel", Value("yes"));
        defaults.synchronize();
    }
}

void KVTFacadeAppDelegate::checkOnAppStartup() {
    // An agent that is already set is kept; it is worked out only while the shared one is empty.
    if (KVTNetworkingManager::sharedUserAgent().empty()) KVTNetworkingManager::setSharedUserAgent(getUserAgent());
    AccountStatus::details();
}

platform::HTTPRequest& KVTFacadeAppDelegate::updateGlobalHeader(platform::HTTPRequest& request) {
    return KVTNetworkingManager::updateGlobalHeader(request);
}

std::string KVTFacadeAppDelegate::getUserAgent() { return KVTNetworkingManager::getUserAgent(); }

void KVTFacadeAppDelegate::readDeepLinkUrl(const std::string& url) {
    if (url.size() < 2) return;
    // The closure holds its own copy of the URL, since the caller's string may be gone when the
    // main queue gets to it.
    platform::RunLoop::main().post([url] { DeepLinkHelper::handleDeepLink(url); });
}

void KVTFacadeAppDelegate::enableTouchId() {
    auto& defaults = UserDefaults::standard();
    defaults.set("firstTimeTouch", Value(true));
    defaults.synchronize();
}

bool KVTFacadeAppDelegate::isFirstTimeAppRun() {
    auto& defaults = UserDefaults::standard();
    // A missing flag reads as false, so the first call goes on to store true and answers true, and
    // later calls stop here.
    if (defaults.boolValue("hasRun")) return false;
    defaults.set("hasRun", Value(true));
    defaults.synchronize();
    return true;
}
