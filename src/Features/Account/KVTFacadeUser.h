#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Features/Account/KVTAccountRecords.h"

// Why an account request gave no record. The text serves diagnostics only.
struct KVTNetworkingError {
    enum class Kind { InvalidJSONData, InvalidClassData };
    Kind kind = Kind::InvalidJSONData;
    std::string text;
};

// What the account module keeps on the device between launches: the e-mail
// ("kEmail") and, in the keychain under that e-mail, the password saved for
// fingerprint sign-in; the Touch ID offer flags. The older generation's
// e-mail ("KVTLogin", Base64) is carried over on first use. Also the six
// account requests: each answers once, on the main loop, with a record or an
// error, never both.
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
    // Removes every saved password (the first start of an install).
    static void deleteAllCredentials();
    static void deleteUserCredentialsWithEmail(const std::string& email);
    static std::optional<std::string> userCredentials();
    // A saved password of at least 6 user-perceived characters.
    static bool isCredentialsSaved();
    static void setUserPromptedForTouchID();
    static bool getUserPromptedForTouchID();
    static void setUserPreferenceTouchIDWithResponse(bool response);
    static bool getUserPreferenceToTouchID();

    template <typename Record>
    using Completion = std::function<void(std::optional<Record>, std::optional<KVTNetworkingError>)>;

    static void signIn(const std::string& email, const std::string& password, Completion<KVTUser> completion);
    static void forgotPassword(const std::string& email, Completion<KVTForgotPassword> completion);
    static void emailPassword(const std::string& email, Completion<KVTEmailPassword> completion);
    static void createAccount(const std::string& firstName, const std::string& lastName, const std::string& password,
                              const std::string& passwordConfirm, const std::string& email, bool signupForEmail,
                              bool signupForTsEmail, Completion<KVTCreateAccount> completion);
    static void updatePassword(const std::string& oldPassword, const std::string& newPassword,
                               const std::string& confirmPassword, const std::string& passwordHint,
                               Completion<KVTChangePassword> completion);
    static void updateEmail(const std::string& newEmail, const std::string& confirmEmail,
                            Completion<KVTChangePassword> completion);
};

// Counts user-perceived characters (extended grapheme clusters).
std::size_t kvtGraphemeCount(const std::string& text);
