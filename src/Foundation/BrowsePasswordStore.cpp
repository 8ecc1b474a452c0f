/*
 * Keeps one password in the keychain under a fixed service and key. Loading, storing and removing
 * go straight to the keychain, and migrateFromUserDefaults uses store to bring over a value from
 * the user defaults.
 */
#include "Foundation/BrowsePasswordStore.h"

#include "Foundation/KVTEnvironment.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Security/Keychain.h"

namespace {
constexpr const char* kService = "KVTBrowse";
}

std::optional<std::string> BrowsePasswordStore::load() {
    return platform::Keychain::shared().get(kService, kBrowsePasswordKey);
}

bool BrowsePasswordStore::store(const std::optional<std::string>& password) {
    // No password means deleting the item, so a later load does not return the old one.
    if (!password) return remove();
    auto status = platform::Keychain::shared().set(kService, kBrowsePasswordKey, *password);
    if (status == platform::KeychainStatus::Success) return true;
    platform::Console::log(std::string("Keychain save failed: ") + platform::keychainStatusText(status));
    return false;
}

bool BrowsePasswordStore::remove() {
    auto status = platform::Keychain::shared().remove(kService, kBrowsePasswordKey);
    // An item that was not there counts as removed, so removing twice succeeds.
    if (status == platform::KeychainStatus::Success || status == platform::KeychainStatus::ItemNotFound) return true;
    platform::Console::log(std::string("Keychain delete failed: ") + platform::keychainStatusText(status));
    return false;
}

void BrowsePasswordStore::migrateFromUserDefaults() {
    auto& defaults = platform::UserDefaults::standard();
    auto plain = defaults.string(kBrowsePasswordKey);
    // The plain copy is removed after the keychain has accepted the password; the other order
    // could lose it on a failure.
    if (!plain || !store(*plain)) return;
    defaults.remove(kBrowsePasswordKey);
    defaults.synchronize();
}
