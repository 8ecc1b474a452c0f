#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// The site's session lives in the shared cookie store; "signed in" means the
// sign-in cookie ".A" is there for the site's web domain.
class CookieHelper {
public:
    void deleteAllCookie();
    static void setCookie(const std::string& name, const std::string& value);
    static std::string getCookie(const std::string& name);
    static bool deleteCookie(const std::string& name);
    // Deletes the cookies of a domain (the domain itself or a subdomain of it),
    // then refreshes the account status.
    static bool deleteAllCookiesByDomain(const std::string& domain);
    static bool signedIn();
    static bool userSignedInByDomain(const std::string& domain);
    static std::optional<std::chrono::system_clock::time_point> cookieExpireDateByDomain(const std::string& domain);
    static void deleteSpecificCookie(const std::string& domain);

    // Manual test aids: delete the cookies of the QA1 site host; whether the
    // API server's test cookie is gone (expired or never stored); store that
    // test cookie for five seconds.
    static void test();
    static bool isCookieExpired();
    static void addCookies();
    static constexpr const char* kTestCookieName = "KVTTestCookie";

    // The site's web domain (a configuration value).
    static std::string webDomain();
    // RFC 6265 domain match: equal, or a subdomain of it; a leading dot on
    // either side is ignored. "m." style prefixes match by their labels.
    static bool domainMatches(const std::string& cookieDomain, const std::string& domain);

    // The account-status refresh that follows a deletion; the account
    // subsystem installs it at start-up.
    static void setAccountStatusRefresh(std::function<void()> refresh);
};

// The preview date and A/B test id as the site stores them in its cookies.
struct CookieManager {
    CookieManager() = delete;
    // The value of the last "m.PreviewDate" / "m.ABTestID" cookie; "" when none.
    static std::string cookiePreviewDate();
    static std::string cookieABTestID();
};
