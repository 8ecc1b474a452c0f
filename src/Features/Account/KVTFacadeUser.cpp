/*
 * Stores the account's local state and sends its server requests. The e-mail and the Touch ID
 * flags go to user defaults, the password to the keychain with the e-mail as its account name, so
 * a saved password can be found only while "kEmail" holds the e-mail it was saved under. Password
 * reads go through userEmail, which first carries over an older entry. Each request function
 * builds a form and hands it to the send template, which turns the JSON answer into a record or an
 * error.
 */
#include "Features/Account/KVTFacadeUser.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "Features/Account/KVTConstants.h"
#include "Features/Account/NetworkingManager.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Security/Keychain.h"

using platform::Value;

namespace {

// Read by getPreviousAppEmail and removed by deleteOldEmail. No function here writes it, so the
// carry-over in userEmail does its work once and then finds nothing.
constexpr const char* kOldLoginKey = "KVTLogin";

// The line names the operation and the status only; the e-mail and the password stay out of the
// console.
void logFailure(const char* what, platform::KeychainStatus status) {
    platform::Console::log(std::string("Keychain ") + what + " failed: " + platform::keychainStatusText(status));
}

// Sets and synchronizes in one step, as the e-mail functions below do, so callers need no
// synchronize of their own.
void setBool(const char* key, bool value) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set(key, Value(value));
    defaults.synchronize();
}

// Sends one account form and turns the answer into the record.
template <typename Record>
void send(const char* path, Value form, bool isXHR, KVTFacadeUser::Completion<Record> completion) {
    // Without a server address no request is made, and the caller still gets its one answer.
    auto base = KVTNetworkingManager::getAPIServer();
    if (!base) {
        // Posted rather than called here, so that the completion runs as a later main-loop task
        // and not inside the caller's own request call.
        platform::RunLoop::main().post([completion] {
            if (completion) completion(std::nullopt, KVTNetworkingError{KVTNetworkingError::Kind::InvalidJSONData, "nil"});
        });
        return;
    }
    NetworkingManager::performRequest(
        *base, "POST", path, form, NetworkingManager::ParameterEncoding::Form, isXHR,
        [completion](const Value& json, const std::optional<KVTError>& error) {
            // A caller may pass an empty completion when it doesn't need the answer.
            if (!completion) return;
            // The body is looked at before the error: a dictionary that came together with an
            // error is still parsed, so a refusal with a readable body reaches the caller as a
            // record carrying its own messages.
            if (json.isDictionary()) {
                if (auto record = Record::fromJSON(json)) {
                    completion(std::move(record), std::nullopt);
                    return;
                }
                // The answer was a dictionary, but the record type did not accept it. The text is
                // "nil" here even if the request also reported an error.
                completion(std::nullopt, KVTNetworkingError{KVTNetworkingError::Kind::InvalidJSONData, "nil"});
                return;
            }
            // Reached when the answer is no dictionary. An error described as "timeout" gives the
            // text "Optional(timeout)"; no error gives "nil".
            std::string text = error ? "Optional(" + error->description() + ")" : "nil";
            completion(std::nullopt, KVTNetworkingError{KVTNetworkingError::Kind::InvalidJSONData, text});
        });
}

} // namespace

// Counts by stepping from one character boundary to the next. An "e" followed by a combining
// accent and an "a" has boundaries after the accent and after the "a", so the result is 2,
// although the text holds three code points. Empty text has no further boundary and gives 0.
std::size_t kvtGraphemeCount(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    // If ICU can't supply the iterator, code points are counted instead. The result can then be
    // higher: the example above would give 3.
    if (U_FAILURE(status) || !it) return static_cast<std::size_t>(u.countChar32());
    it->setText(u);
    std::size_t count = 0;
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
    return count;
}

void KVTFacadeUser::deleteOldEmail() {
    auto& defaults = platform::UserDefaults::standard();
    defaults.remove(kOldLoginKey);
    defaults.synchronize();
}

std::optional<std::string> KVTFacadeUser::getPreviousAppEmail() {
    auto stored = platform::UserDefaults::standard().string(kOldLoginKey);
    // Empty text counts as no entry, so the decoder is not run on it.
    if (!stored || stored->empty()) return std::nullopt;
    return Helpers::decodeAString(*stored);
}

// Keychain entries are looked up by this value, so changing it also changes which saved password
// userCredentials finds.
void KVTFacadeUser::setUserEmailWithEmail(const std::string& email) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set(KVTConstants::NSUserDefaults::email, Value(email));
    defaults.synchronize();
}

// This read can also write: an older e-mail, when there is one, replaces whatever "kEmail" holds
// before the value is returned.
std::optional<std::string> KVTFacadeUser::userEmail() {
    auto previous = getPreviousAppEmail();
    if (previous && !previous->empty()) {
        // The new entry is written before the old one is removed. If the process stops in between,
        // the old entry is still there and the carry-over simply runs again.
        setUserEmailWithEmail(*previous);
        deleteOldEmail();
    }
    return platform::UserDefaults::standard().string(KVTConstants::NSUserDefaults::email);
}

// The e-mail must be the one stored under "kEmail", or userCredentials will not find the password
// later. A failed save is only logged; the caller is not told.
void KVTFacadeUser::saveUserCredentialsWithEmail(const std::string& email, const std::string& password) {
    auto status = platform::Keychain::shared().set(kCredentialService, email, password);
    if (status != platform::KeychainStatus::Success) logFailure("save", status);
}

// The e-mail comes from userEmail, so an older entry is carried over before the deletion. With no
// e-mail the keychain is left alone.
void KVTFacadeUser::deleteKeychain() {
    if (auto email = userEmail()) deleteUserCredentialsWithEmail(*email);
}

// Works by service alone and needs no e-mail, so it also covers passwords saved under earlier
// addresses.
void KVTFacadeUser::deleteAllCredentials() {
    auto status = platform::Keychain::shared().removeAll(kCredentialService);
    if (status != platform::KeychainStatus::Success) logFailure("delete", status);
}

void KVTFacadeUser::deleteUserCredentialsWithEmail(const std::string& email) {
    auto status = platform::Keychain::shared().remove(kCredentialService, email);
    // Having no entry to remove is an ordinary case, for example when Save Password is switched
    // off for an address that was never saved, so it isn't logged.
    if (status != platform::KeychainStatus::Success && status != platform::KeychainStatus::ItemNotFound)
        logFailure("delete", status);
}

// Returns the password alone; the matching e-mail has to be read with userEmail.
std::optional<std::string> KVTFacadeUser::userCredentials() {
    auto email = userEmail();
    if (!email) return std::nullopt;
    platform::KeychainStatus status = platform::KeychainStatus::Success;
    auto secret = platform::Keychain::shared().get(kCredentialService, *email, &status);
    // A missing entry stays quiet, while other failed reads are logged. The caller gets no value
    // in both cases and can't tell them apart.
    if (!secret && status != platform::KeychainStatus::ItemNotFound) logFailure("read", status);
    return secret;
}

bool KVTFacadeUser::isCredentialsSaved() {
    auto saved = userCredentials();
    // Counted in characters, not bytes: three accented letters can take six bytes in UTF-8 but
    // count as 3, so they don't qualify.
    return saved && kvtGraphemeCount(*saved) >= 6;
}

void KVTFacadeUser::setUserPromptedForTouchID() { setBool(KVTConstants::NSUserDefaults::didPromptForTouch, true); }

bool KVTFacadeUser::getUserPromptedForTouchID() {
    return platform::UserDefaults::standard().boolValue(KVTConstants::NSUserDefaults::didPromptForTouch);
}

void KVTFacadeUser::setUserPreferenceTouchIDWithResponse(bool response) {
    setBool(KVTConstants::NSUserDefaults::userResponseToTouchPrompt, response);
}

bool KVTFacadeUser::getUserPreferenceToTouchID() {
    return platform::UserDefaults::standard().boolValue(KVTConstants::NSUserDefaults::userResponseToTouchPrompt);
}

// Only sends the form. Storing the e-mail and password is left to the caller, once the answer
// reports success.
void KVTFacadeUser::signIn(const std::string& email, const std::string& password, Completion<KVTUser> completion) {
    send<KVTUser>(KVTConstants::UserEndpointConstants::signIn,
                  Value::dictionary({{"emailAddress", email}, {"password", password}}), true, std::move(completion));
}

void KVTFacadeUser::forgotPassword(const std::string& email, Completion<KVTForgotPassword> completion) {
    send<KVTForgotPassword>(KVTConstants::UserEndpointConstants::forgotPassword,
                            Value::dictionary({{"emailAddress", email}}), false, std::move(completion));
}

void KVTFacadeUser::emailPassword(const std::string& email, Completion<KVTEmailPassword> completion) {
    send<KVTEmailPassword>(KVTConstants::UserEndpointConstants::emailPassword,
                           Value::dictionary({{"emailAddress", email}}), false, std::move(completion));
}

void KVTFacadeUser::createAccount(const std::string& firstName, const std::string& lastName,
                                  const std::string& password, const std::string& passwordConfirm,
                                  const std::string& email, bool signupForEmail, bool signupForTsEmail,
                                  Completion<KVTCreateAccount> completion) {
    // The single e-mail argument fills both e-mail fields, so the server sees them equal; a screen
    // that asks for the address twice has to compare the entries itself. The two passwords are
    // passed on as given, and the switches travel as the texts "true" and "false".
    Value form = Value::dictionary({
        {"BillingAddress.FirstName", firstName},
        {"BillingAddress.LastName", lastName},
        {"EmailAddress", email},
        {"EmailAddressConfirm", email},
        {"Password", password},
        {"PasswordConfirm", passwordConfirm},
        {"SignupForEmail", signupForEmail ? "true" : "false"},
        {"SignupForTsEmail", signupForTsEmail ? "true" : "false"},
        {"AccountType", "LightTouch"},
    });
    send<KVTCreateAccount>(KVTConstants::UserEndpointConstants::createAccount, form, true, std::move(completion));
}

// Changes the password on the server only. A copy in the keychain stays as it was until
// saveUserCredentialsWithEmail is called.
void KVTFacadeUser::updatePassword(const std::string& oldPassword, const std::string& newPassword,
                                   const std::string& confirmPassword, const std::string& passwordHint,
                                   Completion<KVTChangePassword> completion) {
    Value form = Value::dictionary({{"oldPassword", oldPassword},
                                    {"newPassword", newPassword},
                                    {"confirmPassword", confirmPassword},
                                    {"passwordHint", passwordHint}});
    send<KVTChangePassword>(KVTConstants::UserEndpointConstants::updatePassword, form, true, std::move(completion));
}

// Answers with the same record type as updatePassword. The stored "kEmail" and the keychain entry
// under it are not touched here.
void KVTFacadeUser::updateEmail(const std::string& newEmail, const std::string& confirmEmail,
                                Completion<KVTChangePassword> completion) {
    send<KVTChangePassword>(KVTConstants::UserEndpointConstants::updateEmail,
                            Value::dictionary({{"newEmail", newEmail}, {"confirmEmail", confirmEmail}}), true,
                            std::move(completion));
}
