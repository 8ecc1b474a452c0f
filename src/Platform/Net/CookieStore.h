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
class CookieStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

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
    std::vector<const Entry*> matchLocked(const std::string& url) const;
    void persistLocked(); // at the end of the run-loop turn, or now outside one
    void writeLocked();

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t nextSequence_ = 0;
    std::filesystem::path file_;
    Clock clock_;
    CoalescedWrite writes_{[this] {
        std::lock_guard<std::mutex> lock(mutex_);
        writeLocked();
    }};
};

} // namespace platform
