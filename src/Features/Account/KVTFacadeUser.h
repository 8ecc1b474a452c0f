#pragma once

#include <optional>
#include <string>

// What the account module keeps on the device between launches: the e-mail
// ("kEmail") and, in the keychain under that e-mail, the password saved for
// fingerprint sign-in. The older generation's e-mail ("KVTLogin", Base64) is
// carried over on first use.
class KVTFacadeUser {
public:
    KVTFacadeUser() = delete;

    // The keychain service the saved passwords live under.
    static constexpr const char* kCredentialService = "KVTAccountCredentials";

    static void deleteOldEmail();
    // The older generation's e-mail, or none when absent, empty or undecodable.
    static std::optional<std::string> getPreviousAppEmail();
    static void setUserEmailWithEmail(const std::string& email);
    // Moves an older e-mail over first, then "kEmail".
    static std::optional<std::string> userEmail();
    static void saveUserCredentialsWithEmail(const std::string& email, const std::string& password);
    // Removes the password saved under the current e-mail, when there is one.
    static void deleteKeychain();
    static void deleteUserCredentialsWithEmail(const std::string& email);
    static std::optional<std::string> userCredentials();
};
