#include "Features/Account/KVTFacadeUser.h"

#include "Foundation/Helpers.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Security/Keychain.h"

namespace {

constexpr const char* kEmailKey = "kEmail";
constexpr const char* kOldLoginKey = "KVTLogin";

void logFailure(const char* what, platform::KeychainStatus status) {
    platform::Console::log(std::string("Keychain ") + what + " failed: " + platform::keychainStatusText(status));
}

} // namespace

void KVTFacadeUser::deleteOldEmail() {
    auto& defaults = platform::UserDefaults::standard();
    defaults.remove(kOldLoginKey);
    defaults.synchronize();
}

std::optional<std::string> KVTFacadeUser::getPreviousAppEmail() {
    auto stored = platform::UserDefaults::standard().string(kOldLoginKey);
    if (!stored || stored->empty()) return std::nullopt;
    return Helpers::decodeAString(*stored);
}

void KVTFacadeUser::setUserEmailWithEmail(const std::string& email) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set(kEmailKey, platform::Value(email));
    defaults.synchronize();
}

std::optional<std::string> KVTFacadeUser::userEmail() {
    auto previous = getPreviousAppEmail();
    if (previous && !previous->empty()) {
        setUserEmailWithEmail(*previous);
        deleteOldEmail();
    }
    return platform::UserDefaults::standard().string(kEmailKey);
}

void KVTFacadeUser::saveUserCredentialsWithEmail(const std::string& email, const std::string& password) {
    auto status = platform::Keychain::shared().set(kCredentialService, email, password);
    if (status != platform::KeychainStatus::Success) logFailure("save", status);
}

void KVTFacadeUser::deleteKeychain() {
    if (auto email = userEmail()) deleteUserCredentialsWithEmail(*email);
}

void KVTFacadeUser::deleteUserCredentialsWithEmail(const std::string& email) {
    auto status = platform::Keychain::shared().remove(kCredentialService, email);
    if (status != platform::KeychainStatus::Success && status != platform::KeychainStatus::ItemNotFound)
        logFailure("delete", status);
}

std::optional<std::string> KVTFacadeUser::userCredentials() {
    auto email = userEmail();
    if (!email) return std::nullopt;
    platform::KeychainStatus status = platform::KeychainStatus::Success;
    auto secret = platform::Keychain::shared().get(kCredentialService, *email, &status);
    if (!secret && status != platform::KeychainStatus::ItemNotFound) logFailure("read", status);
    return secret;
}
