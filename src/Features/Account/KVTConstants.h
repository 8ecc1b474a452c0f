#pragma once

#include <string>

// The account module's fixed texts: endpoint paths, article links, messages,
// the call-to-order number and user-defaults keys. Values that depend on the
// build (the public web host, the phone number) come from config/app.json on
// first read and stay for the process.
namespace KVTConstants {

namespace ArticleConstants {
const std::string& conditionsOfUseURL();
const std::string& privacyPolicyURL();
} // namespace ArticleConstants

namespace UserEndpointConstants {
inline constexpr const char* signIn = "/signin";
inline constexpr const char* forgotPassword = "/account/forgot-password";
inline constexpr const char* emailPassword = "/account/email-password";
inline constexpr const char* createAccount = "/account/create";
inline constexpr const char* updatePassword = "/myaccount/update/update-password";
inline constexpr const char* updateEmail = "/myaccount/update/update-email";
inline constexpr const char* checkoutCreateAccount = "checkout/account/create";
inline constexpr const char* checkoutGuest = "checkout/account/create/guest";
} // namespace UserEndpointConstants

namespace ErrorMessages {
const std::string& helpDesk();
} // namespace ErrorMessages

namespace AlertMessages {
const std::string& touchIDPrompt();
} // namespace AlertMessages

namespace PhoneNumber {
// Eleven digits, country digit first.
const std::string& callToOrderDial();
// "1-555-010-0123"
const std::string& callToOrderDisplay();
// "1 (555) 010-0123"
const std::string& callToOrderSpaced();
} // namespace PhoneNumber

namespace NSUserDefaults {
inline constexpr const char* didPromptForTouch = "DidPromptForTouch";
inline constexpr const char* email = "kEmail";
inline constexpr const char* userResponseToTouchPrompt = "UserResponseToTouchPrompt";
} // namespace NSUserDefaults

} // namespace KVTConstants

// The module's string table: the entry for the key, or the key itself.
std::string KVTLocalizedString(const std::string& key);
