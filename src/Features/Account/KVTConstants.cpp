/*
 * Supplies the account screens with article links, phone numbers and message texts, using
 * configured values where present and built-in ones otherwise. Each accessor builds its string on
 * the first call and returns a reference to that same string afterwards, so a configuration
 * changed later has no effect on it.
 */
#include "Features/Account/KVTConstants.h"

#include <map>

#include "Platform/Core/Configuration.h"

namespace {

std::string configured(const char* path, const char* fallback) {
    std::string value = platform::Configuration::shared().string(path);
    // An empty setting counts as not set.
    return value.empty() ? fallback : value;
}

// Eleven digits expected; anything else is shown as configured.
std::string dialDigits() { return configured("account.callToOrder", "15550100123"); }

std::string articleURL(const char* path) {
    // The path must bring its own leading slash, since none is added after the host.
    return "https://" + configured("account.publicWebHost", "www.kvt.test") + path;
}

} // namespace

namespace KVTConstants {

const std::string& ArticleConstants::conditionsOfUseURL() {
    static const std::string v = articleURL("/article/Terms/29");
    return v;
}

const std::string& ArticleConstants::privacyPolicyURL() {
    static const std::string v = articleURL("/article/PrivacyPolicy/2578");
    return v;
}

const std::string& PhoneNumber::callToOrderDial() {
    static const std::string v = dialDigits();
    return v;
}

const std::string& PhoneNumber::callToOrderDisplay() {
    static const std::string v = [] {
        const std::string& d = callToOrderDial();
        // The slices below need exactly eleven characters; a shorter value could make substr
        // throw. The fallback 15550100123 splits into 1, 555, 010 and 0123, giving
        // "1-555-010-0123".
        if (d.size() != 11) return d;
        return d.substr(0, 1) + "-" + d.substr(1, 3) + "-" + d.substr(4, 3) + "-" + d.substr(7);
    }();
    return v;
}

const std::string& PhoneNumber::callToOrderSpaced() {
    static const std::string v = [] {
        const std::string& d = callToOrderDial();
        if (d.size() != 11) return d;
        // The same slices with brackets: the fallback reads "1 (555) 010-0123".
        return d.substr(0, 1) + " (" + d.substr(1, 3) + ") " + d.substr(4, 3) + "-" + d.substr(7);
    }();
    return v;
}

const std::string& ErrorMessages::helpDesk() {
    // Fetching the spaced number here also fixes the dial digits if nothing asked for them
    // earlier.
    static const std::string v =
        "There was a problem handling your request, please call KVT's help desk at " + PhoneNumber::callToOrderSpaced();
    return v;
}

const std::string& AlertMessages::touchIDPrompt() {
    static const std::string v = "Would you like to use your fingerprint to make shopping easier with one touch? \n\n"
                                 "Tap Yes to enable Touch Id. \n\n"
                                 "You can change this option at any time in the \"Security Settings\" menu.";
    return v;
}

} // namespace KVTConstants

std::string KVTLocalizedString(const std::string& key) {
    static const std::map<std::string, std::string> table = {
        {"Sign In Error", "The e-mail address or password you entered is incorrect. Please try again."},
        {"Forget Password Error", "We could not find an account for that e-mail address."},
        {"Create Account", "We could not create your account. Please try again."},
    };
    auto it = table.find(key);
    // An unknown key comes back as its own text, so a missing entry shows the key instead of an
    // empty message.
    return it == table.end() ? key : it->second;
}
