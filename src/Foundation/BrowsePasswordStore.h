#pragma once

#include <optional>
#include <string>

// The browse password lives in the keychain, never in the user defaults.
class BrowsePasswordStore {
public:
    static std::optional<std::string> load();
    static void store(const std::optional<std::string>& password);
    static void remove();
    // Moves a plain "BrowsePassword" left in the user defaults into the keychain.
    static void migrateFromUserDefaults();
};
