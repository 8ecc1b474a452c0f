/*
 * Turns Set-Cookie headers, cookies made by the app and a sealed JSON file into one in-memory
 * list, and picks from it what a request sends. A change goes through storeLocked, which replaces
 * or appends, then enforceLimitsLocked, which purges and trims, and then persistLocked if a cookie
 * with an expiry was touched. A request goes through matchLocked and sentLocked, which yield
 * pointers into entries_. One non-recursive mutex guards the shared state: helpers ending in
 * Locked, and now(), expect the caller to hold it, while the public methods take it themselves and
 * must not be called from inside.
 */
#include "Platform/Net/CookieStore.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <set>
#include <tuple>
#include <unordered_set>

#include "Platform/Core/Console.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/Net/URL.h"
#include "Platform/Security/SealedFile.h"

namespace platform {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Limit for name and value added together, without the "=": a sum of 4096 passes in parse, 4097 is
// rejected.
constexpr std::size_t kMaxNameValueBytes = 4096;

// Clamps first because the clock counts in units finer than a second: converting a huge count
// would overflow the time point.
TimePoint fromEpochSeconds(std::int64_t s) {
    s = std::clamp<std::int64_t>(s, -kMaxEpochSeconds, kMaxEpochSeconds);
    return TimePoint(std::chrono::seconds(s));
}

// Drops the fraction towards zero: 1.9 s gives 1 and -1.9 s gives -1.
std::int64_t toEpochSeconds(TimePoint t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Strips spaces and tabs only. A CR or LF stays in the text, so that hasControl still sees it and
// the cookie is rejected. Blank input gives an empty string.
std::string trimWS(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// Tab is the one control character let through.
bool hasControl(std::string_view s) {
    for (char c : s) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, compare
        // below 0x20 and make UTF-8 text count as control characters.
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7F) return true;
    }
    return false;
}

// A rough test by shape: a leading "[" means IPv6, and digits and dots alone mean IPv4, with no
// check of the number ranges. domainMatches uses it to keep addresses out of suffix matching.
bool isIPAddress(const std::string& host) {
    if (!host.empty() && host.front() == '[') return true;
    if (host.empty()) return false;
    return std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// RFC 6265 5.1.3.
bool domainMatches(const std::string& host, const std::string& domain) {
    // An exact match comes first, so an IP address can still match itself.
    if (host == domain) return true;
    // Rules out the equal-length case too, which keeps the index of the dot below from wrapping
    // under zero.
    if (isIPAddress(host) || host.size() <= domain.size()) return false;
    // The character before the suffix must be a dot. For the domain "kvt.test", the host
    // "a.kvt.test" has its dot at index 10 - 8 - 1 = 1 and matches; "xkvt.test" has "x" at index 0
    // and does not.
    return host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

// RFC 6265 5.1.4.
std::string defaultPath(const std::string& requestPath) {
    // Cuts the request path before its last slash: "/a/b" gives "/a", "/a/" gives "/a", and "/a"
    // gives "/". The result starts with "/" in each case, which pathMatches relies on.
    if (requestPath.empty() || requestPath[0] != '/') return "/";
    auto slash = requestPath.rfind('/');
    if (slash == 0) return "/";
    return requestPath.substr(0, slash);
}

// Needs a non-empty cookiePath, because it reads back(); parse, setCookie and the file loader each
// make sure that a stored path starts with "/".
bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
    if (requestPath == cookiePath) return true;
    if (requestPath.rfind(cookiePath, 0) != 0) return false;
    // Here the request path is longer than the cookie path, so the index is in range. The prefix
    // must end at a segment border: "/docs" covers "/docs/a" but not "/docsearch".
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// The colon (0x3A) is left out, so "07:28:00" stays one token, while "-" (0x2D) is in, so
// "21-Oct-15" splits into three.
bool isDelimiter(unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Leading 1..max digits followed by a non-digit or the end; -1 otherwise.
int leadingNumber(std::string_view token, std::size_t minDigits, std::size_t maxDigits, std::size_t* used = nullptr) {
    std::size_t n = 0;
    int value = 0;
    while (n < token.size() && std::isdigit(static_cast<unsigned char>(token[n]))) {
        // One digit too many fails the token instead of cutting it short: with a maximum of 2,
        // "2015" gives -1 rather than 20, which leaves it free to be read as a year.
        if (n == maxDigits) return -1;
        value = value * 10 + (token[n] - '0');
        ++n;
    }
    if (n < minDigits) return -1;
    // Written on success only; the caller uses it to find the character after the number.
    if (used) *used = n;
    return value;
}

// RFC 6265 5.1.1 cookie-date.
std::optional<TimePoint> parseCookieDate(std::string_view text) {
    bool haveTime = false, haveDay = false, haveMonth = false, haveYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
    std::size_t i = 0;
    // Each token fills the first field still open that it fits, tried as time, day, month, year.
    // In "Wed, 21 Oct 2015 07:28:00 GMT", "Wed" fits nothing, 21 becomes the day, Oct the month,
    // 2015 the year and 07:28:00 the time; "GMT" is ignored.
    while (i < text.size()) {
        while (i < text.size() && isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t start = i;
        while (i < text.size() && !isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
        std::string_view token = text.substr(start, i - start);
        if (token.empty()) continue;
        if (!haveTime) {
            std::size_t a = 0, b = 0, c = 0;
            int h = leadingNumber(token, 1, 2, &a);
            if (h >= 0 && a < token.size() && token[a] == ':') {
                auto rest = token.substr(a + 1);
                int m = leadingNumber(rest, 1, 2, &b);
                if (m >= 0 && b < rest.size() && rest[b] == ':') {
                    int s = leadingNumber(rest.substr(b + 1), 1, 2, &c);
                    if (s >= 0) {
                        haveTime = true;
                        hour = h, minute = m, second = s;
                        continue;
                    }
                }
            }
        }
        // Must be tried before the year: a two-digit number fits both, and the first one met is
        // the day. In "21-Oct-15", 21 is the day and 15, met with the day already taken, the year.
        if (!haveDay) {
            int d = leadingNumber(token, 1, 2);
            if (d >= 0) {
                haveDay = true;
                day = d;
                continue;
            }
        }
        // Only the first three letters count, in any case, so "October" and "OCT" both give 10.
        if (!haveMonth && token.size() >= 3) {
            static const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                           "jul", "aug", "sep", "oct", "nov", "dec"};
            std::string prefix = asciiLower(token.substr(0, 3));
            auto it = std::find(std::begin(months), std::end(months), prefix);
            if (it != std::end(months)) {
                haveMonth = true;
                month = static_cast<int>(it - std::begin(months)) + 1;
                continue;
            }
        }
        if (!haveYear) {
            int y = leadingNumber(token, 2, 4);
            if (y >= 0) {
                haveYear = true;
                year = y;
                continue;
            }
        }
    }
    // Two-digit years split at 70: 94 becomes 1994 and 25 becomes 2025. The second test cannot
    // catch a year the first has just raised.
    if (haveYear && year >= 70 && year <= 99) year += 1900;
    if (haveYear && year >= 0 && year <= 69) year += 2000;
    if (!haveTime || !haveDay || !haveMonth || !haveYear) return std::nullopt;
    // Also turns away three-digit years, which the lines above leave as they are, and a second of
    // 60.
    if (day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    std::tm tm{};
    // The tm structure counts years from 1900 and months from 0, so October 2015 is stored as 115
    // and 9.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Reads the fields as UTC whatever the local time zone, and normalises tm in place. The check
    // below depends on that: 31 February 2015 turns into 3 March, and 3 differs from 31.
    std::time_t t = ::timegm(&tm);
    if (tm.tm_mday != day) return std::nullopt; // 31 February and the like
    return fromEpochSeconds(static_cast<std::int64_t>(t));
}

// The reverse of stripping the leading dot: domainKey is the bare form used for comparing, this
// one is what callers and the file see.
std::string presentedDomain(const std::string& domainKey, bool hostOnly) {
    return hostOnly ? domainKey : "." + domainKey;
}

// The order cookies are dropped in: the oldest first; ties by name, then
// domain and path, so that every run drops the same ones.
template <typename E>
auto age(const E& e) {
    // Holds references into the entry, so the result must be compared at once and not outlive it.
    return std::tie(e.created, e.cookie.name, e.domainKey, e.cookie.path);
}

// Size of "name=value" as sent; the "; " between pairs is added by the caller.
std::size_t pairBytes(const Cookie& c) { return c.name.size() + 1 + c.value.size(); }

} // namespace

CookieStore::CookieStore() = default;

CookieStore& CookieStore::shared() {
    // Never deleted, so no destructor runs at exit while other threads or static objects may still
    // use the store.
    static CookieStore* store = new CookieStore(); // lives for the process
    return *store;
}

std::filesystem::path CookieStore::defaultPersistenceFile() {
    return Paths::dataRoot() / "Library" / "Cookies" / "Cookies.json";
}

void CookieStore::setClock(Clock clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
}

// Reads clock_, so the mutex must be held. A replaced clock therefore runs under the lock and must
// not call back into the store.
TimePoint CookieStore::now() const { return clock_ ? clock_() : std::chrono::system_clock::now(); }

// For callers that do not hold the mutex yet; with it held, this would lock it a second time.
TimePoint CookieStore::lockedNow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return now();
}

void CookieStore::setCookiesFromResponse(const std::string& url, const HTTPHeaders& responseHeaders) {
    std::vector<Entry> parsed;
    // One time for the whole answer, and parsing happens outside the lock.
    TimePoint current = lockedNow();
    for (const auto& value : responseHeaders.getAll("Set-Cookie"))
        if (auto entry = parse(url, value, current)) parsed.push_back(std::move(*entry));
    if (parsed.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    bool persist = false;
    // The call stands left of the "||" on purpose: the other way round, the first lasting cookie
    // would short-circuit and the remaining ones would not be stored. The same goes for the next
    // line.
    for (auto& entry : parsed) persist = storeLocked(std::move(entry)) || persist;
    persist = enforceLimitsLocked() || persist;
    if (persist) persistLocked(); // one write for the whole answer
}

bool CookieStore::setCookieFromHeader(const std::string& url, const std::string& header) {
    auto entry = parse(url, header, lockedNow());
    if (!entry) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    bool persist = storeLocked(std::move(*entry));
    if (enforceLimitsLocked() || persist) persistLocked();
    // True means that the header was understood, not that a cookie was added: one that is already
    // expired removes its namesake and still gives true.
    return true;
}

// Touches no member state, so it needs no lock. It yields nothing for a bad URL, a pair without
// "=", an empty or oversized name and value, or a domain that does not cover the host. Attributes
// it does not know are skipped.
std::optional<CookieStore::Entry> CookieStore::parse(const std::string& urlText, const std::string& header,
                                                     TimePoint current) {
    URL url(urlText);
    if (!url.isValid() || url.host().empty()) return std::nullopt;
    std::string host = url.host();

    std::string_view text = header;
    auto semi = text.find(';');
    std::string_view pair = text.substr(0, semi);
    // Splits at the first "=", so "a=b=c" gives the name "a" and the value "b=c".
    auto eq = pair.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string name = trimWS(pair.substr(0, eq));
    std::string value = trimWS(pair.substr(eq + 1));
    if (name.empty() || hasControl(name) || hasControl(value) || name.size() + value.size() > kMaxNameValueBytes)
        return std::nullopt;

    std::optional<TimePoint> expires, maxAgeExpiry;
    std::optional<std::string> domainAttr, pathAttr;
    bool secure = false, httpOnly = false;
    // Each round cuts off the text up to the last semicolon found and takes the next piece. A
    // repeated attribute overrides the earlier one, except that a malformed date or Max-Age leaves
    // the earlier value standing.
    while (semi != std::string_view::npos) {
        text.remove_prefix(semi + 1);
        semi = text.find(';');
        std::string_view av = text.substr(0, semi);
        auto aeq = av.find('=');
        std::string attr = asciiLower(trimWS(av.substr(0, aeq)));
        std::string attrValue = aeq == std::string_view::npos ? "" : trimWS(av.substr(aeq + 1));
        if (attr == "expires") {
            if (auto t = parseCookieDate(attrValue)) expires = t;
        } else if (attr == "max-age") {
            if (attrValue.empty()) continue;
            bool negative = attrValue[0] == '-';
            std::string digits = negative ? attrValue.substr(1) : attrValue;
            if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            std::int64_t delta = 0;
            for (char c : digits) {
                // Capped after each digit, so a long run of digits stops at the maximum instead of
                // overflowing.
                delta = std::min<std::int64_t>(delta * 10 + (c - '0'), kMaxEpochSeconds);
            }
            // Zero or negative means "expire now": the earliest time the store can hold makes
            // storeLocked treat the cookie as expired and delete its match.
            if (negative || delta <= 0) {
                maxAgeExpiry = fromEpochSeconds(-kMaxEpochSeconds);
            } else {
                maxAgeExpiry = fromEpochSeconds(std::min(toEpochSeconds(current) + delta, kMaxEpochSeconds));
            }
        } else if (attr == "domain") {
            if (attrValue.empty()) continue;
            std::string d = asciiLower(attrValue);
            // A lone "." leaves an empty string here, which is handled below like a missing Domain
            // and gives a host-only cookie.
            if (d[0] == '.') d.erase(0, 1);
            domainAttr = d;
        } else if (attr == "path") {
            pathAttr = attrValue;
        } else if (attr == "secure") {
            secure = true;
        } else if (attr == "httponly") {
            httpOnly = true;
        }
    }

    Entry entry;
    entry.cookie.name = name;
    entry.cookie.value = value;
    // Max-Age wins over Expires, in whichever order they came.
    entry.cookie.expires = maxAgeExpiry ? maxAgeExpiry : expires;
    entry.cookie.secure = secure;
    entry.cookie.httpOnly = httpOnly;
    if (domainAttr && !domainAttr->empty()) {
        // A host may set cookies for itself or a parent domain: "a.kvt.test" may name "kvt.test"
        // but not "b.kvt.test". A name without a dot passes the next check only when it is the
        // host itself, as with "localhost".
        if (!domainMatches(host, *domainAttr)) return std::nullopt;
        // Without a public-suffix list, at least refuse a bare top-level name.
        if (domainAttr->find('.') == std::string::npos && *domainAttr != host) return std::nullopt;
        entry.domainKey = *domainAttr;
        entry.cookie.hostOnly = false;
    } else {
        entry.domainKey = host;
        entry.cookie.hostOnly = true;
    }
    entry.cookie.domain = presentedDomain(entry.domainKey, entry.cookie.hostOnly);
    // A path not starting with "/" is ignored in favour of the directory of the request.
    entry.cookie.path = (pathAttr && !pathAttr->empty() && (*pathAttr)[0] == '/') ? *pathAttr : defaultPath(url.path());

    return entry;
}

// Refuses a ";" in name or value and a "=" in the name, since these would shift the borders
// between pairs in the Cookie header; "=" in a value is fine. A refused cookie is dropped without
// a word.
void CookieStore::setCookie(const Cookie& cookie) {
    if (cookie.name.empty() || hasControl(cookie.name) || hasControl(cookie.value) ||
        cookie.name.find_first_of(";=") != std::string::npos || cookie.value.find(';') != std::string::npos)
        return;
    Entry entry;
    entry.cookie = cookie;
    std::string d = asciiLower(cookie.domain);
    bool leadingDot = !d.empty() && d[0] == '.';
    if (leadingDot) d.erase(0, 1);
    if (d.empty()) return;
    entry.domainKey = d;
    // A leading dot wins over hostOnly, so ".kvt.test" makes a domain cookie even when the flag is
    // set.
    entry.cookie.hostOnly = cookie.hostOnly && !leadingDot;
    entry.cookie.domain = presentedDomain(d, entry.cookie.hostOnly);
    if (entry.cookie.path.empty() || entry.cookie.path[0] != '/') entry.cookie.path = "/";
    // Whole seconds within the allowed range, the same value the file would give back after a
    // restart.
    if (entry.cookie.expires)
        entry.cookie.expires = fromEpochSeconds(toEpochSeconds(*entry.cookie.expires));
    std::lock_guard<std::mutex> lock(mutex_);
    bool persist = storeLocked(std::move(entry));
    if (enforceLimitsLocked() || persist) persistLocked();
}

// Name, domain and path together identify a cookie, so at most one entry exists for each
// combination. The result tells whether the file is out of date, which holds for a lasting cookie
// replaced by a session one too, as it must leave the file.
bool CookieStore::storeLocked(Entry entry) {
    trimTold_ = false;
    TimePoint current = now();
    bool persistent = entry.cookie.expires.has_value();
    auto same = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.cookie.name == entry.cookie.name && e.domainKey == entry.domainKey && e.cookie.path == entry.cookie.path;
    });
    bool expired = entry.cookie.expires && *entry.cookie.expires <= current;
    bool changedPersistent = persistent;
    if (same != entries_.end()) {
        // Must be read before the erase or the assignment below, which destroy the old entry.
        changedPersistent = changedPersistent || same->cookie.expires.has_value();
        if (expired) {
            entries_.erase(same);
        } else {
            // An update keeps its age and its place in the header, so refreshing a cookie does not
            // save it from being dropped as the oldest.
            entry.created = same->created;
            entry.sequence = same->sequence;
            *same = std::move(entry);
        }
    } else if (!expired) {
        // Whole seconds, as the file keeps it: the drop order stays the same after a restart.
        entry.created = std::chrono::floor<std::chrono::seconds>(current);
        entry.sequence = nextSequence_++;
        entries_.push_back(std::move(entry));
    } else {
        // An expired cookie with nothing to delete changes nothing, so no write is needed.
        changedPersistent = false;
    }
    return changedPersistent;
}

// Session cookies have no expiry and stay. Nothing is reported to the caller: an expired cookie
// still in the file is skipped on loading and goes with the next write.
void CookieStore::purgeExpiredLocked() {
    TimePoint current = now();
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.cookie.expires && *e.cookie.expires <= current; }),
                   entries_.end());
}

void CookieStore::keepFirst(const std::string& name, const std::string& domain) {
    std::string d = asciiLower(domain);
    if (!d.empty() && d[0] == '.') d.erase(0, 1);
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty domain clears the name as well, which switches the preference off in isKeptLocked.
    // Nothing is re-sorted here; the choice counts from the next trim or request on.
    keptName_ = d.empty() ? std::string() : name;
    keptDomain_ = d;
}

bool CookieStore::isKeptLocked(const Entry& e) const {
    return !keptName_.empty() && e.cookie.name == keptName_ && domainMatches(e.domainKey, keptDomain_);
}

// Works in two passes, first per domain and then over the whole store, marking indexes in drop and
// removing them in one go at the end. Until then entries_ must not change, since byDomain holds
// views of its strings.
bool CookieStore::enforceLimitsLocked() {
    purgeExpiredLocked();
    // With no more than 180 cookies in all, no domain can be over its limit, and the total is far
    // below 3000.
    if (entries_.size() <= kMaxCookiesPerDomain) return false;
    auto dropsBefore = [this](std::size_t a, std::size_t b) {
        bool keptA = isKeptLocked(entries_[a]), keptB = isKeptLocked(entries_[b]);
        // Puts kept cookies at the end of the order, so they go only when the others do not
        // suffice.
        if (keptA != keptB) return keptB;
        return age(entries_[a]) < age(entries_[b]);
    };
    std::vector<char> drop(entries_.size(), 0);
    std::size_t dropped = 0;
    std::set<std::string> domains;
    std::map<std::string_view, std::vector<std::size_t>> byDomain;
    for (std::size_t i = 0; i < entries_.size(); ++i) byDomain[entries_[i].domainKey].push_back(i);
    for (auto& [domain, list] : byDomain) {
        if (list.size() <= kMaxCookiesPerDomain) continue;
        std::sort(list.begin(), list.end(), dropsBefore);
        // The list is sorted with the first to go in front: of 183 cookies, the first 3 are
        // marked.
        for (std::size_t k = 0; k < list.size() - kMaxCookiesPerDomain; ++k) drop[list[k]] = 1;
        dropped += list.size() - kMaxCookiesPerDomain;
        domains.emplace(domain);
    }
    if (entries_.size() - dropped > kMaxCookies) {
        // Only the survivors of the first pass compete here, so no cookie is counted twice in
        // dropped.
        std::vector<std::size_t> rest;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (!drop[i]) rest.push_back(i);
        std::sort(rest.begin(), rest.end(), dropsBefore);
        for (std::size_t k = 0; k < rest.size() - kMaxCookies; ++k) {
            drop[rest[k]] = 1;
            // A copy of the name, because the entry is gone by the time the message below is
            // built.
            domains.insert(entries_[rest[k]].domainKey);
        }
        dropped += rest.size() - kMaxCookies;
    }
    if (dropped == 0) return false;
    bool persistent = false;
    std::vector<Entry> kept;
    kept.reserve(entries_.size() - dropped);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (drop[i]) persistent = persistent || entries_[i].cookie.expires.has_value();
        else kept.push_back(std::move(entries_[i]));
    }
    entries_ = std::move(kept);
    trimTold_ = false;
    std::string where;
    std::size_t named = 0;
    // Names three domains at most, in alphabetical order, to keep the line short.
    for (const auto& d : domains) {
        if (named++ == 3) {
            where += ", ...";
            break;
        }
        where += (where.empty() ? "" : ", ") + d;
    }
    Console::log("CookieStore: dropped " + std::to_string(dropped) + " cookies of " + where +
                 ", the oldest first: a domain keeps at most " + std::to_string(kMaxCookiesPerDomain) +
                 " cookies and the store " + std::to_string(kMaxCookies));
    return persistent;
}

// The pointers lead into entries_ and hold only while the mutex stays held and no entry is added
// or removed.
std::vector<const CookieStore::Entry*> CookieStore::matchLocked(const std::string& urlText) const {
    std::vector<const Entry*> out;
    URL url(urlText);
    if (!url.isValid() || url.host().empty()) return out;
    const std::string& host = url.host();
    std::string path = url.path().empty() ? "/" : url.path();
    bool secureChannel = url.scheme() == "https";
    TimePoint current = now();
    for (const auto& e : entries_) {
        // Expired entries are passed over rather than erased, since this method is const and they
        // may linger until the next purge.
        if (e.cookie.expires && *e.cookie.expires <= current) continue;
        if (e.cookie.hostOnly ? host != e.domainKey : !domainMatches(host, e.domainKey)) continue;
        if (!pathMatches(path, e.cookie.path)) continue;
        if (e.cookie.secure && !secureChannel) continue;
        out.push_back(&e);
    }
    // Longer paths first, so a "/docs" cookie comes before a "/" one of the same name; then the
    // order of first storing.
    std::stable_sort(out.begin(), out.end(), [](const Entry* a, const Entry* b) {
        if (a->cookie.path.size() != b->cookie.path.size()) return a->cookie.path.size() > b->cookie.path.size();
        return a->sequence < b->sequence;
    });
    return out;
}

std::vector<const CookieStore::Entry*> CookieStore::sentLocked(const std::string& urlText) const {
    auto matched = matchLocked(urlText);
    std::size_t total = 0;
    for (const auto* e : matched) total += pairBytes(e->cookie) + 2;
    // Each pair was counted with a "; ", one more than the header has, hence the extra 2 on the
    // limit. Three pairs of 10 bytes count as 36 but make 34.
    if (total <= kMaxCookieHeaderBytes + 2) return matched;
    // Taken in this order until the header is full: the kept cookies, those
    // only this host could have set, then the rest; each group newest first,
    // the reverse of the order the store drops them in.
    const std::string host = URL(urlText).host();
    auto group = [&](const Entry* e) { return isKeptLocked(*e) ? 0 : e->cookie.hostOnly && e->domainKey == host ? 1 : 2; };
    std::vector<const Entry*> order = matched;
    std::sort(order.begin(), order.end(), [&](const Entry* a, const Entry* b) {
        int ga = group(a), gb = group(b);
        if (ga != gb) return ga < gb;
        return age(*b) < age(*a);
    });
    std::unordered_set<const Entry*> taken;
    std::size_t used = 0;
    for (const auto* e : order) {
        std::size_t bytes = pairBytes(e->cookie) + 2;
        // Skips a cookie that does not fit but goes on, so smaller ones may still fill the gap: of
        // 4000, 3000 and 2000 bytes, the first and the third are taken, 6000 in total.
        if (used + bytes > kMaxCookieHeaderBytes + 2) continue;
        used += bytes;
        taken.insert(e);
    }
    // Goes back to the order of matched, because the sort above served only to choose and servers
    // expect longer paths first.
    std::vector<const Entry*> sent;
    for (const auto* e : matched)
        if (taken.count(e)) sent.push_back(e);
    if (!trimTold_) {
        trimTold_ = true;
        Console::log("CookieStore: a request to " + host + " carries " + std::to_string(sent.size()) + " of its " +
                     std::to_string(matched.size()) + " cookies: a Cookie header holds at most " +
                     std::to_string(kMaxCookieHeaderBytes) + " bytes");
    }
    return sent;
}

std::optional<std::string> CookieStore::cookieHeaderForURL(const std::string& url) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto matched = sentLocked(url);
    if (matched.empty()) return std::nullopt;
    std::string header;
    for (const auto* e : matched) {
        // A name is never empty, so after the first pair the header is not empty either and the
        // separator comes out right.
        if (!header.empty()) header += "; ";
        header += e->cookie.name + "=" + e->cookie.value;
    }
    return header;
}

std::vector<Cookie> CookieStore::cookiesForURL(const std::string& url) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Cookie> out;
    // Copies each cookie while the lock is held, as the pointers mean nothing after it.
    for (const auto* e : sentLocked(url)) out.push_back(e->cookie);
    return out;
}

std::vector<Cookie> CookieStore::allCookies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Cookie> out;
    TimePoint current = now();
    for (const auto& e : entries_)
        if (!e.cookie.expires || *e.cookie.expires > current) out.push_back(e.cookie);
    return out;
}

void CookieStore::deleteCookie(const Cookie& cookie) {
    std::string d = asciiLower(cookie.domain);
    // The domain may come with or without its dot, so a cookie taken from allCookies can be passed
    // straight back. hostOnly plays no part in the match.
    if (!d.empty() && d[0] == '.') d.erase(0, 1);
    std::string path = cookie.path.empty() ? "/" : cookie.path;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.cookie.name == cookie.name && e.domainKey == d && e.cookie.path == path;
    });
    if (it == entries_.end()) return;
    bool persistent = it->cookie.expires.has_value();
    entries_.erase(it);
    trimTold_ = false;
    if (persistent) persistLocked();
}

void CookieStore::deleteAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    trimTold_ = false;
    // Leaves a file with an empty list in place rather than removing it.
    persistLocked();
}

void CookieStore::setPersistenceFile(const std::filesystem::path& file) {
    // Must come before the lock: the pending write takes the same mutex itself and would otherwise
    // deadlock.
    writes_.flush(); // what is pending belongs to the previous file
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = file;
    if (file_.empty()) return;
    // Sealed like the keychain; a clear file of the older form is taken over
    // and sealed by the write below.
    std::string plain;
    SealedStatus status = readSealedFile(file_, plain);
    std::optional<std::string> text;
    if (status == SealedStatus::Success || status == SealedStatus::NotSealed) text = std::move(plain);
    else if (status == SealedStatus::Insecure)
        Console::log("CookieStore: cannot open " + file_.string() + ": " + insecureSealingText(file_) +
                     "; starting empty");
    else if (status != SealedStatus::Missing)
        Console::log("CookieStore: cannot open " + file_.string() + "; starting empty");
    if (text) {
        auto json = parseJson(*text);
        const nlohmann::json* list = nullptr;
        if (json.is_object() && json.contains("cookies") && json["cookies"].is_array()) list = &json["cookies"];
        if (!list) Console::log("CookieStore: ignoring unreadable " + file_.string());
        TimePoint current = now();
        // Starts with the cookies already in memory, so these win over the file. The NUL between
        // the parts keeps "ab" + "c" and "a" + "bc" apart.
        std::unordered_set<std::string> seen;
        for (const auto& e : entries_) seen.insert(e.cookie.name + '\0' + e.domainKey + '\0' + e.cookie.path);
        for (const auto& item : list ? *list : nlohmann::json::array()) {
            if (!item.is_object()) continue;
            auto str = [&](const char* key) {
                auto it = item.find(key);
                return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
            };
            auto flag = [&](const char* key) {
                auto it = item.find(key);
                return it != item.end() && it->is_boolean() && it->get<bool>();
            };
            auto seconds = [&](const char* key) -> std::optional<std::int64_t> {
                auto it = item.find(key);
                if (it == item.end() || !it->is_number()) return std::nullopt;
                return integerWithin(it->get<double>(), -kMaxEpochSeconds, kMaxEpochSeconds);
            };
            auto expires = seconds("expires");
            // An item without a usable expiry is skipped: the file holds lasting cookies only.
            if (!expires) continue;
            Entry e;
            e.cookie.name = str("name");
            e.cookie.value = str("value");
            e.cookie.path = str("path");
            e.cookie.secure = flag("secure");
            e.cookie.httpOnly = flag("httpOnly");
            e.cookie.hostOnly = flag("hostOnly");
            e.domainKey = asciiLower(str("domain"));
            if (!e.domainKey.empty() && e.domainKey[0] == '.') e.domainKey.erase(0, 1);
            e.cookie.domain = presentedDomain(e.domainKey, e.cookie.hostOnly);
            e.cookie.expires = fromEpochSeconds(*expires);
            if (e.cookie.name.empty() || e.domainKey.empty() || e.cookie.path.empty() || e.cookie.path[0] != '/' ||
                hasControl(e.cookie.name) || hasControl(e.cookie.value) || *e.cookie.expires <= current)
                continue;
            // The first of a name, domain and path counts; a set keeps a big file quick to read.
            if (!seen.insert(e.cookie.name + '\0' + e.domainKey + '\0' + e.cookie.path).second) continue;
            auto created = seconds("created");
            // Without a stored creation time the cookie counts as new. Sequence numbers are given
            // out afresh in file order, which keeps the relative order of the last run.
            e.created = created ? fromEpochSeconds(*created) : std::chrono::floor<std::chrono::seconds>(current);
            e.sequence = nextSequence_++;
            entries_.push_back(std::move(e));
        }
    }
    trimTold_ = false;
    enforceLimitsLocked(); // a file flooded by an earlier run
    // Written whatever the trim returned, since a clear file must be sealed even when no cookie
    // was dropped.
    persistLocked();
}

void CookieStore::persistLocked() {
    // When defer takes the write, the callback of writes_ later locks the mutex and calls
    // writeLocked, so several changes can share one write; otherwise it happens here, under the
    // lock already held.
    if (file_.empty() || writes_.defer()) return;
    writeLocked();
}

void CookieStore::writeLocked() {
    // Checked again because a deferred write arrives here without passing through persistLocked.
    if (file_.empty()) return;
    purgeExpiredLocked();
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : entries_) {
        if (!e.cookie.expires) continue; // session cookies end with the process
        // Bytes JSON cannot hold stay for this run only, like a session cookie.
        if (!isValidUTF8(e.cookie.name) || !isValidUTF8(e.cookie.value) || !isValidUTF8(e.cookie.path) ||
            !isValidUTF8(e.domainKey))
            continue;
        list.push_back({{"name", e.cookie.name},
                        {"value", e.cookie.value},
                        {"domain", e.cookie.domain},
                        {"path", e.cookie.path},
                        {"expires", toEpochSeconds(*e.cookie.expires)},
                        {"created", toEpochSeconds(e.created)},
                        {"secure", e.cookie.secure},
                        {"httpOnly", e.cookie.httpOnly},
                        {"hostOnly", e.cookie.hostOnly}});
    }
    nlohmann::json root = {{"cookies", list}};
    // dump throws on invalid UTF-8, so one bad cookie would stop the whole write without the
    // filter above.
    std::string text = root.dump(1);
    SealedStatus status = writeSealedFile(file_, text);
    // Wipes the clear text from memory before the status is looked at, so it happens after a
    // failed write as well.
    OPENSSL_cleanse(text.data(), text.size());
    if (status == SealedStatus::Success) {
        // Forgetting the last failure lets the same trouble be reported again if it returns after
        // a success.
        lastWriteFailure_.clear();
        return;
    }
    // The next change writes the whole jar again; until one succeeds, one line says why.
    std::string failure = "CookieStore: cannot write " + file_.string() + ": " +
                          (status == SealedStatus::Insecure ? insecureSealingText(file_)
                                                            : std::string("the cookies are kept for this run only"));
    if (failure != lastWriteFailure_) Console::log(failure);
    lastWriteFailure_ = std::move(failure);
}

} // namespace platform
