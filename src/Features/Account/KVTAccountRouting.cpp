/*
 * Decides where account screens may send the shopper and builds the sentences that name their
 * e-mail address. A link is opened only after ownSitePath has compared it with the configured API
 * server; if it fails, or no usable server is configured, the home page opens instead.
 */
#include "Features/Account/KVTAccountRouting.h"

#include <optional>

#include "Features/Account/KVTScreenKit.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Net/URL.h"
#include "Shell/PushController.h"

namespace kvtaccount {

bool isPad() { return platform::Device::current().idiom() == platform::Idiom::Tablet; }

// A full address of the site itself becomes its path; anything else stays.
std::optional<std::string> ownSitePath(const std::string& path) {
    auto base = URLManager::sharedInstance().apiserver();
    if (!base) return std::nullopt;
    platform::URL site(*base);
    if (!site.isValid() || site.host().empty()) return std::nullopt;
    platform::URL absolute(path);
    if (absolute.isValid() && !absolute.scheme().empty()) {
        // Host and effective port must both match, and a user part is refused, so an address that
        // merely resembles the site's does not pass.
        if (!absolute.isHTTP() || absolute.host() != site.host() || absolute.effectivePort() != site.effectivePort() ||
            !absolute.userInfo().empty())
            return std::nullopt;
        std::string target = absolute.requestTarget();
        // Leading slashes are dropped: a target of "//a" becomes "a". A target of slashes only
        // becomes an empty path, which still counts as being on the site.
        std::size_t first = target.find_first_not_of('/');
        return first == std::string::npos ? std::string() : target.substr(first);
    }
    // The joined address serves only for the check; the path itself is returned unchanged, leading
    // slashes included.
    platform::URL joined(*base + "/" + path);
    if (!joined.isValid() || joined.host() != site.host() || joined.effectivePort() != site.effectivePort() ||
        !joined.userInfo().empty())
        return std::nullopt;
    return path;
}

bool isSitePath(const std::string& path) { return ownSitePath(path).has_value(); }

void openSitePathOrHome(const std::string& path) {
    if (auto own = ownSitePath(path)) PushController::loadWebViewControllerWithEndpoint(*own);
    else PushController::homePage();
}

void postSelectItem() { platform::NotificationCenter::defaultCenter().post("SelectItem"); }

namespace {
platform::AttributedString sentence(const char* before, const std::string& address, const char* after) {
    platform::AttributedString text;
    text.append(before);
    platform::TextAttributes green;
    green.foregroundColor = KVTColors::kvtGreen();
    green.fontName = "System";
    green.fontSize = 15;
    // The space after the address belongs to the green run; the text before and after it keeps
    // default attributes.
    text.append(address + " ", green);
    text.append(after);
    return text;
}
} // namespace

platform::AttributedString makeEmailVerbiage(const std::string& address) {
    return sentence("We'll email you at ", address, " so you can make a new password");
}

platform::AttributedString makeEmailSentMessage(const std::string& address) {
    return sentence("Go back and check your ", address, " inbox and follow the instructions to reset your password");
}

} // namespace kvtaccount
