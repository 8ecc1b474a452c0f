#include "Foundation/BrowsePasswordStore.h"

#include "Foundation/KVTEnvironment.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Security/Keychain.h"

namespace {
constexpr const char* kService = "KVTBrowse";
}

std::optional<std::string> BrowsePasswordStore::load() {
    return platform::Keychain::shared().get(kService, kBrowsePasswordKey);
}

void BrowsePasswordStore::store(const std::optional<std::string>& password) {
    if (password) platform::Keychain::shared().set(kService, kBrowsePasswordKey, *password);
    else remove();
}

void BrowsePasswordStore::remove() { platform::Keychain::shared().remove(kService, kBrowsePasswordKey); }

void BrowsePasswordStore::migrateFromUserDefaults() {
    auto& defaults = platform::UserDefaults::standard();
    auto plain = defaults.string(kBrowsePasswordKey);
    if (!plain) return;
    store(*plain);
    defaults.remove(kBrowsePasswordKey);
    defaults.synchronize();
}
