// Launch-time server steps, the signed-in test and image URLs of Helpers.
#include <openssl/evp.h>

#include <atomic>

#include "Foundation/BrowsePasswordStore.h"
#include "Foundation/CookieHelper.h"
#include "Foundation/Helpers.h"
#include "Foundation/NSString+Helpers.h"
#include "Foundation/KVTEnvironment.h"
#include "Foundation/Settings.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"

using platform::UserDefaults;
using platform::Value;

namespace {
// An absent value is written as an empty Value rather than skipped, and each call synchronizes by
// itself.
void writeAndSync(const char* key, const std::optional<std::string>& value) {
    UserDefaults::standard().set(key, value ? Value(*value) : Value());
    UserDefaults::standard().synchronize();
}
} // namespace

// Resets the stored settings when the recorded version differs from the bundle's. Without a record
// the bundle's version is recorded and nothing is wiped; with "1.0" recorded and "1.1" in the
// bundle the reset runs. The test is for inequality, so going back to a lower version resets too.
void Helpers::upgradeCheck() {
    auto& defaults = UserDefaults::standard();
    std::string bundleVersion = platform::Bundle::version();
    auto installed = PListHelper::intalledAppVersion();
    if (!installed || installed->empty()) {
        PListHelper::updateInstalledAppVersion(bundleVersion);
        installed = bundleVersion;
    }
    if (*installed == bundleVersion) return;
    // This drops the whole defaults domain, so the values written further down must come after it
    // or they would be lost.
    defaults.removePersistentDomain();
    defaults.synchronize();
    // The password is removed by its own call, because clearing the defaults does not reach the
    // keychain.
    BrowsePasswordStore::remove();
    PListHelper::updateUserDefaultsAPIServer(KVTEnvironment::productionAPIServer());
    PListHelper::updateUserDefaultsBrowseServer(KVTEnvironment::productionBrowseServer());
    for (const char* key : {"RevewPromptEligible01232014", "RateThisAppLastCheck"}) {
        if (!defaults.object(key).isNil()) {
            defaults.remove(key);
            defaults.synchronize();
        }
    }
    PListHelper::updateInstalledAppVersion(bundleVersion);
}

void Helpers::checkIfUserDefaultHasHttp() {
    auto& defaults = UserDefaults::standard();
    for (const char* key : {kAPIServerKey, kBrowseServerKey}) {
        auto value = defaults.string(key);
        // A missing or empty server is left as it is, so updateKVTServers can still recognize a
        // missing key and fill it in.
        if (value && !value->empty()) defaults.set(key, DecodeHelper::preFixURL(*value));
    }
    defaults.synchronize();
}

// Settles servers and credentials in three stages: the manager takes the built-in values, those
// fill whatever the stores lack, and the manager is then reloaded from the stores. Saved settings
// therefore win. With only a browse server saved, that one is kept, while the API server becomes
// the built-in one and is saved.
void Helpers::updateKVTServers() {
    checkIfUserDefaultHasHttp();
    // A password left in the defaults by an older build moves to the keychain.
    BrowsePasswordStore::migrateFromUserDefaults();
    auto& manager = URLManager::sharedInstance();
    auto credentials = KVTEnvironment::defaultCredentials();
    // The built-in values must be in the manager before the checks below, which read them back
    // from it.
    manager.setApiserver(KVTEnvironment::productionAPIServer());
    manager.setBrowseserver(KVTEnvironment::productionBrowseServer());
    manager.setBrowseUsername(credentials.username);
    manager.setBrowsePassword(credentials.password);

    auto& defaults = UserDefaults::standard();
    if (defaults.object(kAPIServerKey).isNil()) writeAndSync(kAPIServerKey, manager.apiserver());
    if (defaults.object(kBrowseServerKey).isNil()) writeAndSync(kBrowseServerKey, manager.browseserver());
    if (defaults.object(kBrowseUserNameKey).isNil()) writeAndSync(kBrowseUserNameKey, manager.browseUsername());
    // A keychain that cannot take the password leaves this run with the built-in one.
    std::optional<std::string> unsaved;
    // The built-in password is stored only when none can be loaded; `unsaved` is set only when
    // that storing fails as well.
    if (!BrowsePasswordStore::load() && !BrowsePasswordStore::store(manager.browsePassword()))
        unsaved = manager.browsePassword();

    manager.setApiserver(defaults.string(kAPIServerKey));
    manager.setBrowseserver(defaults.string(kBrowseServerKey));
    manager.setBrowseUsername(defaults.string(kBrowseUserNameKey));
    auto stored = BrowsePasswordStore::load();
    manager.setBrowsePassword(stored ? stored : unsaved);
}

void Helpers::shouldUseNewAPI() { writeAndSync("ShouldUseNewAPI", std::string("YES")); }

bool Helpers::isSignedIn() { return CookieHelper::signedIn(); }

bool Helpers::userSignedInByDomain(const std::string& domain) { return CookieHelper::userSignedInByDomain(domain); }

namespace {
// Gives 0 to 15 from the last hexadecimal digit, for example 12 for 'c', and 0 for an empty hash.
// The letter arithmetic relies on lowercase digits.
int lastDigitOfMD5(const std::string& text) {
    std::string hex = MD5(text);
    if (hex.empty()) return 0;
    char c = hex.back();
    return c >= 'a' ? c - 'a' + 10 : c - '0';
}

// Default image hosts: the first and third servers share one, the second and fourth the other.
std::string builtInImageHost(int which) {
    Value hosts = platform::Configuration::shared().value("imageServers");
    return hosts.objectAtIndex(static_cast<std::size_t>(which)).asString();
}
// The image-server setting of an index 0 to 3 (imageServer01 to imageServer04).
std::string imageServerSetting(unsigned index) {
    auto& settings = Settings::sharedInstance();
    std::optional<std::string> server;
    // The mask folds a digit of 0 to 15 onto the four servers: 13 & 3 is 1, which picks
    // imageServer02.
    switch (index & 3) {
    case 0: server = settings.imageServer01(); break;
    case 1: server = settings.imageServer02(); break;
    case 2: server = settings.imageServer03(); break;
    default: server = settings.imageServer04(); break;
    }
    return server.value_or("(null)");
}
} // namespace

std::string Helpers::imagePathForImageName(const std::string& imageName) {
    // The query is left out of the hash, so "a.jpg?w=1" and "a.jpg?w=2" get the same host. Without
    // a "?" find returns npos and substr keeps the whole name.
    std::string key = imageName.substr(0, imageName.find('?'));
    return "https://" + imageServerSetting(static_cast<unsigned>(lastDigitOfMD5(key))) + "/is/image/Tamberlyn/" +
           imageName;
}

std::string Helpers::imageWithUrl(const std::optional<std::string>& url, const std::string& recipe) {
    if (!url) return "";
    return DecodeHelper::replaceRecipe(*url, recipe);
}

std::string Helpers::imageServerForImageName(const std::string& imageName) {
    std::string key = imageName.substr(0, imageName.find('?'));
    // Only the digit's parity counts here: 13 is odd and takes host 1, 4 is even and takes host 0.
    return builtInImageHost(lastDigitOfMD5(key) % 2 == 1 ? 1 : 0);
}

std::string Helpers::scene7Server() {
    // One process-wide turn over the four servers; atomic, so concurrent callers still take them in turn.
    static std::atomic<unsigned> turn{0};
    // The unsigned counter may wrap: its range is a multiple of 4, so the turn still passes from
    // server 3 to server 0.
    const std::string host = imageServerSetting(turn.fetch_add(1) % 4);
    return "http://" + host + "/s7viewers/dhtml/genericZoomMobile.html?serverUrl=http://" + host +
           "/is/image/&asset=";
}
