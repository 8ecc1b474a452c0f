#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"

// The six server environments and the switch between them.
class KVTEnvironment {
public:
    enum : int { QA1 = 0, QA4 = 1, ALPHA = 2, LOCAL = 3, PROD = 4, LAB = 5 };

    // Environment number (as a number) to display name.
    static platform::Value typeDisplayNames();
    static std::optional<std::string> typeDisplayName(int number);
    static std::optional<std::string> getServerString();
    // Recognised from the stored "APIServer" by its recognition words; PROD otherwise.
    static int getServer();
    static std::vector<std::string> getAvailableServer();
    // {"BrowseServer", "APIServer"} of a display name; PROD for an unknown name.
    static platform::Value getServerDetails(const std::string& displayName);
    static void setServer(const std::string& displayName);

    // Configuration values of the build.
    struct Credentials {
        std::string username, password;
    };
    static Credentials defaultCredentials();
    static Credentials environmentCredentials();
    static std::string productionAPIServer();
    static std::string productionBrowseServer();
};

// The installed build number and the server user defaults.
class PListHelper {
public:
    static std::optional<std::string> intalledAppVersion();
    static void updateInstalledAppVersion(const std::string& version);
    static void updateUserDefaultsAPIServer(const std::string& url);
    static void updateUserDefaultsBrowseServer(const std::string& url);
};

// Scheme fixes for URLs that arrive without https, and image recipe tokens.
class DecodeHelper {
public:
    // Every key in the template replaced by the size key; nil when the result is not a URL.
    static std::optional<std::string> decodeURLString(const std::string& templ, const std::string& key,
                                                      const std::string& imageSizeKey);
    static std::string preFixURL(const std::string& url);
    static std::string replaceRecipe(const std::string& url, const std::string& recipe);
};

// User-default keys of the server environment.
inline constexpr const char* kAPIServerKey = "APIServer";
inline constexpr const char* kBrowseServerKey = "BrowseServer";
inline constexpr const char* kBrowseUserNameKey = "BrowseUserName";
inline constexpr const char* kBrowsePasswordKey = "BrowsePassword";
