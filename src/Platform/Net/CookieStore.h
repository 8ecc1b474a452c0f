#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/CoalescedWrite.h"
#include "Platform/Net/HTTP.h"

namespace platform {

// A cookie as the platform shows it: a domain cookie's domain carries a
// leading dot (".kvt.test"), a host-only cookie's is the bare host.
struct Cookie {
    std::string name, value, domain, path;
    std::optional<std::chrono::system_clock::time_point> expires; // none: a session cookie
    bool secure = false, httpOnly = false, hostOnly = false;
};

// The shared cookie storage of the HTTP transport and the web views (RFC 6265:
// Set-Cookie parsing, domain and path matching, Secure). Thread-safe.
//
// Bounded, so that one answer setting hundreds of cookies cannot make every
// later request too large for the servers: past a limit the oldest cookies
// go first (by creation time, then name), the kept cookies last.
class CookieStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Browsers keep about 180 a domain and 3000 in all (the cookie RFC asks
    // for at least 50 and 3000). A domain is the cookie's domain as stored.
    static constexpr std::size_t kMaxCookiesPerDomain = 180;
    static constexpr std::size_t kMaxCookies = 3000;
    // The most a request's Cookie header carries: common servers refuse a
    // header line past 8 KB (some the whole header block), and the request's
    // other fields need room too. One cookie (4 KB at most) always fits.
    static constexpr std::size_t kMaxCookieHeaderBytes = 6144;

    CookieStore();
    static CookieStore& shared();
    // Where the app keeps the shared store: Library/Cookies/Cookies.json under the data root.
    static std::filesystem::path defaultPersistenceFile();

    // Stores every valid Set-Cookie of an answer from `url`.
    void setCookiesFromResponse(const std::string& url, const HTTPHeaders& responseHeaders);
    // Stores one Set-Cookie value as if it came from `url`; false when rejected.
    bool setCookieFromHeader(const std::string& url, const std::string& setCookieValue);
    // Stores a cookie made by the app. A leading dot on the domain, or hostOnly
    // false, makes a domain cookie; an empty path becomes "/".
    void setCookie(const Cookie& cookie);

    // The Cookie header value for a request to `url`; nullopt when no cookie applies.
    std::optional<std::string> cookieHeaderForURL(const std::string& url) const;
    // The cookies a request to `url` would carry, in header order.
    std::vector<Cookie> cookiesForURL(const std::string& url) const;
    // Every unexpired cookie, oldest first.
    std::vector<Cookie> allCookies() const;
    // Deletes the cookie with the same name, domain and path.
    void deleteCookie(const Cookie& cookie);
    void deleteAll();

    // Loads the file's cookies and keeps it up to date from now on (owner-only,
    // atomic writes). Session cookies are never written. An empty path stops
    // persisting.
    void setPersistenceFile(const std::filesystem::path& file);
    // Replaces the wall clock (tests).
    void setClock(Clock clock);

    // Cookies named `name` on `domain` or a subdomain of it (a site's sign-in
    // cookie) are dropped last when the store is full, and go first into a
    // request's Cookie header. An empty name keeps none.
    void keepFirst(const std::string& name, const std::string& domain);

private:
    struct Entry {
        Cookie cookie;
        std::string domainKey; // lower-case, no leading dot
        std::chrono::system_clock::time_point created;
        std::uint64_t sequence = 0;
    };

    std::chrono::system_clock::time_point now() const; // with the lock held
    std::chrono::system_clock::time_point lockedNow() const;
    static std::optional<Entry> parse(const std::string& url, const std::string& setCookieValue,
                                      std::chrono::system_clock::time_point now);
    // Does not write the file; true when a lasting cookie changed.
    bool storeLocked(Entry entry);
    void purgeExpiredLocked();
    bool isKeptLocked(const Entry& e) const;
    // Drops the oldest cookies past the limits and says so on the console;
    // true when a lasting cookie went.
    bool enforceLimitsLocked();
    std::vector<const Entry*> matchLocked(const std::string& url) const;
    // What a request to `url` carries: matchLocked within the header's size.
    std::vector<const Entry*> sentLocked(const std::string& url) const;
    void persistLocked(); // at the end of the run-loop turn, or now outside one
    void writeLocked();

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t nextSequence_ = 0;
    std::filesystem::path file_;
    Clock clock_;
    std::string keptName_, keptDomain_;
    // A trimmed header is told once until the store changes.
    mutable bool trimTold_ = false;
    std::string lastWriteFailure_;
    CoalescedWrite writes_{[this] {
        std::lock_guard<std::mutex> lock(mutex_);
        writeLocked();
    }};
};

} // namespace platform
