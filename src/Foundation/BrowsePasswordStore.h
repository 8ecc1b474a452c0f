#pragma once

#include <optional>
#include <string>

// The browse password lives in the keychain, never in the user defaults.
class BrowsePasswordStore {
public:
    static std::optional<std::string> load();
    // False (and a console line) when the keychain did not take the change.
    static bool store(const std::optional<std::string>& password);
    static bool remove();
    // Moves a plain "BrowsePassword" left in the user defaults into the
    // keychain; one the keychain does not take stays for the next launch.
    static void migrateFromUserDefaults();
};
