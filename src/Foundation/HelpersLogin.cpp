/*
 * Keeps the login's account and password between runs and swaps the process's shared URL cache.
 * The password goes to the keychain as given, the account goes into the user defaults as Base64,
 * and both use the same key. Failed keychain writes and deletions are only logged, so callers get
 * no sign of them.
 */
#include <unicode/ustring.h>

#include "Foundation/Helpers.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/Net/URLCache.h"
#include "Platform/Security/Keychain.h"

namespace {
constexpr const char* kLoginKey = "KVTLogin";      // user default and keychain service
constexpr const char* kPasswordAccount = "password";

bool isUtf8(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // With no destination the call only measures: valid text ends in the overflow status, empty
    // text in success, malformed bytes in another error.
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}
} // namespace

void Helpers::deletePassword() {
    auto status = platform::Keychain::shared().remove(kLoginKey, kPasswordAccount);
    // A missing item counts as deleted, so calling this again is harmless and logs nothing.
    if (status != platform::KeychainStatus::Success && status != platform::KeychainStatus::ItemNotFound)
        platform::Console::log(std::string("Keychain delete failed: ") + platform::keychainStatusText(status));
}

void Helpers::savePassword(std::string_view password) {
    auto status = platform::Keychain::shared().set(kLoginKey, kPasswordAccount, password);
    if (status != platform::KeychainStatus::Success)
        platform::Console::log(std::string("Keychain save failed: ") + platform::keychainStatusText(status));
}

std::optional<std::string> Helpers::retrievePassword() {
    return platform::Keychain::shared().get(kLoginKey, kPasswordAccount);
}

void Helpers::saveAccount(std::string_view account) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set(kLoginKey, platform::Value(encodeAString(account)));
    defaults.synchronize();
}

std::optional<std::string> Helpers::retrieveAccount() {
    auto stored = platform::UserDefaults::standard().string(kLoginKey);
    // No account gives an empty string; nullopt is left for stored text that cannot be decoded, so
    // callers can tell the two apart.
    if (!stored || stored->empty()) return std::string();
    return decodeAString(*stored);
}

std::string Helpers::encodeAString(std::string_view text) {
    return platform::base64Encode(platform::Bytes(text.begin(), text.end()));
}

std::optional<std::string> Helpers::decodeAString(std::string_view text) {
    // Standard Base64 comes in whole groups of four.
    if (text.size() % 4 != 0) return std::nullopt;
    auto bytes = platform::base64Decode(text);
    if (!bytes) return std::nullopt;
    std::string out(bytes->begin(), bytes->end());
    // Base64 can carry arbitrary bytes, so the result is checked before it is handed out as text.
    if (!isUtf8(out)) return std::nullopt;
    return out;
}

void Helpers::noCache() { platform::URLCache::setSharedURLCache(std::make_shared<platform::URLCache>(0, 0, "")); }

void Helpers::yesCache() {
    platform::URLCache::setSharedURLCache(std::make_shared<platform::URLCache>(4194304, 33554432, "nsurlcache"));
}
