#pragma once

#include <optional>
#include <string>

// Opens the screen that a link from outside the app asks for: an app-scheme
// ("kvtapp") link, a universal link on the site, or the deferred deep link of
// a fresh installation. Every link also hands its campaign parameters to the
// tag manager and is reported as a campaign screen view. Main thread only.
class DeepLinkHelper {
public:
    DeepLinkHelper() = delete;

    // NO for an app-scheme ("kvtapp") link, YES for a universal link.
    static bool handleDeepLink(const std::string& url);
    // Asks the API server once for the deferred deep link of a fresh
    // installation and opens it, or sends the home-page tag when there is none.
    static void checkDeepLink();
    // The metrics home page view, with the link as its landing URL when there is one.
    static void throwHomeTag(const std::string& url);

    static void goToSettings();
    static void homePageDeepLink(const std::string& url);
    static void contentDeepLink(const std::string& url);
    static void productDeepLink(const std::string& url);
    static void shopDeepLink(const std::string& url);
    static void goToLogin();

    // The campaign report's screen name of a link; none for "todays-special"
    // and unknown app-scheme hosts.
    static std::optional<std::string> campaignScreenName(const std::string& url);

    // The system's URL of the app's own settings page.
    static constexpr const char* kOpenSettingsURL = "app-settings:";
};
