/*
 * Reads and changes the shared cookie store, by cookie name or by domain. The domain methods rest
 * on domainMatches, so sign-in checks and deletions agree on which cookies belong to a site. The
 * web domain and server hosts are looked up at each call. deleteAllCookiesByDomain also runs the
 * callback given to setAccountStatusRefresh, which has to be installed first to take effect.
 */
#include "Foundation/CookieHelper.h"

#include <algorithm>
#include <cctype>

#include "Foundation/URLManager.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Guarded.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/URL.h"

using platform::Cookie;
using platform::CookieStore;

namespace {
platform::Guarded<std::function<void()>>& refreshHook() {
    // Left allocated for the life of the process, so calls made during shutdown still find it.
    static auto* hook = new platform::Guarded<std::function<void()>>();
    return *hook;
}

std::string normalised(std::string d) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF. ".KVT.Test." ends up as "kvt.test".
    std::transform(d.begin(), d.end(), d.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    while (!d.empty() && d.front() == '.') d.erase(d.begin());
    while (!d.empty() && d.back() == '.') d.pop_back();
    return d;
}
} // namespace

std::string CookieHelper::webDomain() { return platform::Configuration::shared().webDomain(); }

bool CookieHelper::domainMatches(const std::string& cookieDomain, const std::string& domain) {
    std::string c = normalised(cookieDomain);
    std::string d = normalised(domain);
    if (d.empty() || c.empty()) return false;
    if (c == d) return true;
    // A subdomain of the given domain.
    if (c.size() > d.size() && c.compare(c.size() - d.size(), d.size(), d) == 0 && c[c.size() - d.size() - 1] == '.')
        return true;
    // A label prefix such as "m." names the site's own hosts of that first
    // label; another site's "m." hosts are not ours to delete.
    if (!domain.empty() && domain.back() == '.' && c.rfind(d + ".", 0) == 0) {
        // With web domain "kvt.test", the prefix "m." matches "m.kvt.test" but not "m.other.test".
        // The nested call cannot come back to this branch, because site has lost its trailing dot.
        std::string site = normalised(webDomain());
        return !site.empty() && domain != webDomain() && domainMatches(cookieDomain, site);
    }
    return false;
}

void CookieHelper::deleteAllCookie() {
    CookieStore::shared().deleteAll();
    platform::UserDefaults::standard().synchronize();
}

void CookieHelper::setCookie(const std::string& name, const std::string& value) {
    // Thirty years of 365 days, so the cookie outlasts the session.
    const auto farFuture = std::chrono::system_clock::now() + std::chrono::hours(24 * 365 * 30);
    CookieStore::shared().setCookie(Cookie{name, value, webDomain(), std::string(1, '/'), farFuture, false, false, false});
}

std::string CookieHelper::getCookie(const std::string& name) {
    std::string value;
    // There is no early exit: when several domains or paths hold the name, the last one listed
    // wins.
    for (const auto& cookie : CookieStore::shared().allCookies())
        if (cookie.name == name) value = cookie.value;
    return value;
}

// Removes each cookie of that name, whatever its domain or path; false means there was none.
bool CookieHelper::deleteCookie(const std::string& name) {
    bool deleted = false;
    for (const auto& cookie : CookieStore::shared().allCookies()) {
        if (cookie.name != name) continue;
        CookieStore::shared().deleteCookie(cookie);
        platform::UserDefaults::standard().synchronize();
        deleted = true;
    }
    return deleted;
}

bool CookieHelper::deleteAllCookiesByDomain(const std::string& domain) {
    bool deleted = false;
    for (const auto& cookie : CookieStore::shared().allCookies()) {
        if (!domainMatches(cookie.domain, domain)) continue;
        CookieStore::shared().deleteCookie(cookie);
        deleted = true;
    }
    platform::UserDefaults::standard().synchronize();
    // Runs even when no cookie matched, so callers can count on a refresh; without an installed
    // callback it is skipped.
    if (auto refresh = refreshHook().get()) refresh();
    return deleted;
}

bool CookieHelper::signedIn() { return userSignedInByDomain(webDomain()); }

bool CookieHelper::userSignedInByDomain(const std::string& domain) {
    for (const auto& cookie : CookieStore::shared().allCookies())
        if (cookie.name == ".A" && domainMatches(cookie.domain, domain)) return true;
    return false;
}

std::optional<std::chrono::system_clock::time_point> CookieHelper::cookieExpireDateByDomain(const std::string& domain) {
    // The first matching cookie decides, whichever name it has; nullopt at the end means that none
    // matched.
    for (const auto& cookie : CookieStore::shared().allCookies()) {
        if (!domainMatches(cookie.domain, domain)) continue;
        platform::Console::log("cookie domain:" + cookie.domain);
        return cookie.expires;
    }
    return std::nullopt;
}

// Unlike deleteAllCookiesByDomain, this neither synchronizes the user defaults nor refreshes the
// account status.
void CookieHelper::deleteSpecificCookie(const std::string& domain) {
    for (const auto& cookie : CookieStore::shared().allCookies())
        if (domainMatches(cookie.domain, domain)) CookieStore::shared().deleteCookie(cookie);
}

void CookieHelper::setAccountStatusRefresh(std::function<void()> refresh) { refreshHook().set(std::move(refresh)); }

namespace {
// The host of a server base URL ("https://www.qa1.kvt.test:8443" -> "www.qa1.kvt.test").
std::string hostOf(const std::optional<std::string>& base) {
    if (!base) return "";
    platform::URL url(*base);
    return url.isValid() ? url.host() : "";
}
} // namespace

void CookieHelper::test() {
    // An absent or invalid server URL gives an empty host, and then nothing is deleted.
    const std::string host = hostOf(platform::Configuration::shared().string("environments.QA1.api"));
    if (!host.empty()) deleteSpecificCookie(host);
}

bool CookieHelper::isCookieExpired() {
    const std::string host = hostOf(URLManager::sharedInstance().apiserver());
    // The store drops a cookie once it has expired.
    for (const auto& cookie : CookieStore::shared().allCookies())
        if (cookie.name == kTestCookieName && !host.empty() && domainMatches(cookie.domain, host)) return false;
    return true;
}

void CookieHelper::addCookies() {
    const std::string host = hostOf(URLManager::sharedInstance().apiserver());
    if (host.empty()) return;
    // The host must come from the same API server that isCookieExpired asks about, or the cookie
    // would not be found there.
    CookieStore::shared().setCookie(Cookie{kTestCookieName, "test", host, "/",
                                           std::chrono::system_clock::now() + std::chrono::seconds(5), false, false,
                                           true});
}

std::string CookieManager::cookiePreviewDate() { return CookieHelper::getCookie("m.PreviewDate"); }

std::string CookieManager::cookieABTestID() {
    std::string value = CookieHelper::getCookie("m.ABTestID");
    platform::Console::log("From Cookies Storage " + value);
    return value;
}
