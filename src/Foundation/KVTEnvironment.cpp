/*
 * Maps the server environments to their display names and configured addresses, and switches
 * between them. No environment number is stored: setServer writes the chosen addresses to the user
 * defaults, and getServer works the number out again from the stored API address. URLManager holds
 * the same addresses for the running app, so a switch updates both. The helpers at the end write
 * single defaults and tidy URLs before use.
 */
#include "Foundation/KVTEnvironment.h"

#include "Foundation/BrowsePasswordStore.h"
#include "Foundation/URLEscaping.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"

using platform::Configuration;
using platform::UserDefaults;
using platform::Value;

namespace {
// Indexed by the environment number, so the order must follow the enum in the header. The names
// are also part of the configuration keys.
const char* const kDisplayNames[] = {"QA1", "QA4", "ALPHA", "LOCAL", "PROD", "LAB"};

// For "PROD" and "api" this reads "environments.PROD.api".
std::string envValue(const std::string& name, const char* which) {
    return Configuration::shared().string("environments." + name + "." + which);
}

// PROD has no word and falls to the empty string: getServer returns it when nothing else matches.
std::string recognitionWord(int number) {
    switch (number) {
    case KVTEnvironment::QA1: return "qa1";
    case KVTEnvironment::QA4: return "qa4";
    case KVTEnvironment::ALPHA: return "alpha";
    case KVTEnvironment::LOCAL: return "wwwlocal";
    case KVTEnvironment::LAB: return Configuration::shared().string("labRecognitionWord");
    default: return "";
    }
}

void writeDefault(const char* key, const std::optional<std::string>& value) {
    auto& defaults = UserDefaults::standard();
    defaults.set(key, value ? Value(*value) : Value());
    defaults.synchronize();
}
} // namespace

Value KVTEnvironment::typeDisplayNames() {
    Value names = Value::dictionary();
    for (int i = 0; i < 6; ++i) names.setObject(std::to_string(i), kDisplayNames[i]);
    return names;
}

std::optional<std::string> KVTEnvironment::typeDisplayName(int number) {
    if (number < 0 || number > 5) return std::nullopt;
    return std::string(kDisplayNames[number]);
}

std::optional<std::string> KVTEnvironment::getServerString() { return typeDisplayName(getServer()); }

// The first word found anywhere in the stored address wins, in the order of the list. With nothing
// stored, the text is empty and the result is PROD.
int KVTEnvironment::getServer() {
    std::string stored = UserDefaults::standard().string(kAPIServerKey).value_or("");
    for (int number : {QA1, QA4, ALPHA, LOCAL, LAB}) {
        std::string word = recognitionWord(number);
        // An empty word is found in any string, so without this test an unset LAB word would make
        // every unmatched address LAB.
        if (!word.empty() && stored.find(word) != std::string::npos) return number;
    }
    return PROD;
}

std::vector<std::string> KVTEnvironment::getAvailableServer() {
    std::vector<std::string> out;
    int current = getServer();
    for (int i = 0; i < 6; ++i)
        if (i != current) out.push_back(kDisplayNames[i]);
    return out;
}

// The match is exact and case-sensitive: "QA1" is known, while "qa1" gets the PROD addresses.
Value KVTEnvironment::getServerDetails(const std::string& displayName) {
    std::string name = "PROD";
    for (const char* known : kDisplayNames)
        if (displayName == known) name = known;
    return Value::dictionary({{"BrowseServer", envValue(name, "browse")}, {"APIServer", envValue(name, "api")}});
}

// Changes the manager first, then stores what the manager reports back, so the defaults hold its
// values and not the raw configuration text. The same environment credentials are used whichever
// name is chosen.
void KVTEnvironment::setServer(const std::string& displayName) {
    Value details = getServerDetails(displayName);
    auto& manager = URLManager::sharedInstance();
    manager.setApiserver(details.objectForKey("APIServer").asString());
    writeDefault(kAPIServerKey, manager.apiserver());
    manager.setBrowseserver(details.objectForKey("BrowseServer").asString());
    Credentials credentials = environmentCredentials();
    manager.setBrowseUsername(credentials.username);
    manager.setBrowsePassword(credentials.password);
    writeDefault(kBrowseServerKey, manager.browseserver());
    writeDefault(kBrowseUserNameKey, manager.browseUsername());
    // The password goes to its own store, not to the user defaults like the three values above.
    BrowsePasswordStore::store(manager.browsePassword());
    UserDefaults::standard().synchronize();
    // Posted last, so that observers acting on it find the new servers and credentials in place.
    platform::NotificationCenter::defaultCenter().post("DidSelectHomeOnTabBar");
}

KVTEnvironment::Credentials KVTEnvironment::defaultCredentials() {
    auto& c = Configuration::shared();
    return {c.string("browseCredentials.default.username"), c.string("browseCredentials.default.password")};
}

KVTEnvironment::Credentials KVTEnvironment::environmentCredentials() {
    auto& c = Configuration::shared();
    return {c.string("browseCredentials.environment.username"), c.string("browseCredentials.environment.password")};
}

std::string KVTEnvironment::productionAPIServer() { return envValue("PROD", "api"); }
std::string KVTEnvironment::productionBrowseServer() { return envValue("PROD", "browse"); }

// ---- PListHelper -----------------------------------------------------------

std::optional<std::string> PListHelper::intalledAppVersion() { return UserDefaults::standard().string("version"); }
void PListHelper::updateInstalledAppVersion(const std::string& version) { writeDefault("version", version); }
// This and the next writer change only the stored default; URLManager keeps its current address
// and no notification is posted.
void PListHelper::updateUserDefaultsAPIServer(const std::string& url) { writeDefault(kAPIServerKey, url); }
void PListHelper::updateUserDefaultsBrowseServer(const std::string& url) { writeDefault(kBrowseServerKey, url); }

// ---- DecodeHelper ----------------------------------------------------------

std::optional<std::string> DecodeHelper::decodeURLString(const std::string& templ, const std::string& key,
                                                         const std::string& imageSizeKey) {
    std::string result = urltext::replaceAll(templ, key, imageSizeKey);
    // A URL needs a scheme and no characters that may not stand in one.
    auto colon = result.find(':');
    // A colon at position 0 would leave the scheme empty.
    if (result.empty() || colon == std::string::npos || colon == 0) return std::nullopt;
    // Rejects spaces, control characters and every byte outside ASCII, so such text must arrive
    // percent-encoded. Braces are refused too, so a template with a "{size}" left unreplaced gives
    // nullopt.
    for (unsigned char c : result)
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
            return std::nullopt;
    return result;
}

std::string DecodeHelper::preFixURL(const std::string& url) {
    if (url.rfind("http", 0) != 0) return "https:" + url;
    return urltext::replaceAll(url, "http:", "https:");
}

std::string DecodeHelper::replaceRecipe(const std::string& url, const std::string& recipe) {
    std::string fixed = preFixURL(url);
    if (fixed.find("#RECIPE#") == std::string::npos) return fixed;
    return urltext::replaceAll(fixed, "#RECIPE#", recipe);
}
