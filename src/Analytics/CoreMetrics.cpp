/*
 * Builds analytics tags as query strings and sends them to a collector. Each throw method starts
 * from head(), appends its own name and value pairs in order, and passes them through buildQuery()
 * to transmitCoreMetricData(), which records the URL and sends it. Page view, link and
 * registration tags first call readCookies() and are dropped silently when the ids they need are
 * missing; the remaining tags go out without ids. The random source and the sender can be
 * replaced, and one mutex guards both.
 */
#include "Analytics/CoreMetrics.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

#include "Analytics/AnalyticsText.h"
#include "Foundation/Helpers.h"
#include "Foundation/Settings.h"
#include "Foundation/URLConnection.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Net/URL.h"
#include "Platform/Services/ServiceRecorder.h"

using analyticstext::orNull;
using platform::Value;

namespace {

std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}
std::function<std::int32_t()>& randomSource() {
    static std::function<std::int32_t()> f;
    return f;
}
std::function<void(const std::string&)>& sender() {
    static std::function<void(const std::string&)> f;
    return f;
}

// A replaced source is called while the hook lock is held, so it must not call setRandomSource()
// or setSender(), which would deadlock. The default engine has its own lock, and its 32 unsigned
// bits are read as signed, so about half the numbers are negative.
std::int32_t nextRandom() {
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        if (randomSource()) return randomSource()();
    }
    static std::mutex m;
    static std::mt19937 engine{std::random_device{}()};
    std::lock_guard<std::mutex> lock(m);
    return static_cast<std::int32_t>(engine());
}

// Seconds since 1970 as "%2.f".
std::string nowText() {
    const auto now = platform::RunLoop::main().wallNow();
    const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    char buf[64];
    // No decimals are kept, so the time is rounded to whole seconds: 1700000000.6 becomes
    // "1700000001".
    std::snprintf(buf, sizeof buf, "%2.f", seconds);
    return buf;
}

std::string upperAppKind() { return platform::toUpperASCII(CoreMetrics::appKind()); }

// Lets collectorBaseURL() leave a collector on this machine on plain http.
bool isLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// Leaves the parameter out altogether when the value is missing, whereas orNull() would send the
// text "(null)". An empty string still counts as given.
void addWhenGiven(CoreMetrics::Parameters& p, const char* name, const CoreMetrics::OptString& value) {
    if (value) p.emplace_back(name, *value);
}

// Link and registration tags check only the visitor id, so "cjsid" can go out as "(null)".
void addCookieIds(CoreMetrics::Parameters& p, const Value& ids) {
    p.emplace_back("cjuid", orNull(ids.objectOrNilForKey("cjuid").stringOrNil()));
    p.emplace_back("cjsid", orNull(ids.objectOrNilForKey("cjsid").stringOrNil()));
    p.emplace_back("cjen", "1");
    p.emplace_back("cjvf", "1");
}

bool hasVisitorId(const Value& ids) { return !ids.objectOrNilForKey("cjuid").asString().empty(); }

void defaultSend(const std::string& url) {
    // The ids travel in the query; the site's cookies stay home.
    platform::HTTPRequest request = URLConnection::getRequestForURL(url);
    request.handleCookies = false;
    request.headers.remove("Cookie");
    request.sentForEffect = true; // a tag is owed to the collector even at the end of a run
    // The request is captured by copy because the operation can run after this function has
    // returned. The result is discarded, so a failed tag is neither retried nor reported.
    URLConnection::connectionQueue().addOperation([request] { (void)platform::HTTPTransport::perform(request); });
}

} // namespace

// ---- Building blocks ----------------------------------------------------

std::string CoreMetrics::escapeValue(std::string_view value) {
    // Letters, digits and the URL punctuation that can never separate a query
    // stay; everything else (also "?", "&", "=", ":", "/", "#", "%" and every
    // non-ASCII byte) becomes %XX.
    static constexpr std::string_view kKeep = "-_.!~*'();@+$,";
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // The byte must be unsigned: a negative char shifted right would give a negative index into
    // the hex digits. For "|", 0x7C, the high half gives 7 and the low half C, so "%7C"; a
    // two-byte UTF-8 letter gives two such groups.
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            kKeep.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string CoreMetrics::buildQuery(const Parameters& parameters) {
    std::string query;
    for (const auto& [name, value] : parameters) {
        // The query is empty only before the first pair, so that pair gets "?" and later ones "&".
        // Names are written unescaped and must already be fit for a URL. The pairs a=1 and b="x y"
        // give "?a=1&b=x%20y".
        query += query.empty() ? '?' : '&';
        query += name;
        query += '=';
        query += escapeValue(value);
    }
    return query;
}

std::string CoreMetrics::appKind() { return Helpers::isAnIpad() ? "TabletApp" : "PhoneApp"; }

std::string CoreMetrics::siteRoot() { return "http://" + platform::Configuration::shared().webDomain(); }

// The common start of every tag. Without a client id on a phone, "ci" reads "(null)|PhoneApp". The
// time and random number are taken anew on each call, so the result should not be kept for several
// tags.
CoreMetrics::Parameters CoreMetrics::head(int tagKind) {
    return {{"tid", std::to_string(tagKind)},
            {"ci", orNull(Settings::sharedInstance().coreMetricsClientID()) + "|" + appKind()},
            {"vn2", "mobile"},
            {"st", nowText()},
            {"vn1", "4.1.1"},
            {"ec", "UTF-8"},
            {"rnd", std::to_string(nextRandom())}};
}

std::string CoreMetrics::collectorBaseURL() {
    auto& config = platform::Configuration::shared();
    const std::string api = URLManager::sharedInstance().apiserver().value_or("");
    bool production = false;
    // A listed host matches anywhere in the API address. Empty entries are skipped because an
    // empty string is found in any text and would turn every address into a production one.
    if (api.size() >= 7)
        for (const auto& host : config.value("analytics.collector.productionHosts").asArray())
            if (host.isString() && !host.asString().empty() && api.find(host.asString()) != std::string::npos)
                production = true;
    std::string base = config.string(production ? "analytics.collector.firstParty" : "analytics.collector.test");
    platform::URL u(base);
    // Cutting four characters removes "http" and keeps the rest from "://" on, so only the scheme
    // changes.
    if (u.isValid() && u.scheme() == "http" && !isLoopbackHost(u.host())) base = "https" + base.substr(4);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// An empty function restores the built-in generator, since nextRandom() tests the hook before
// calling it.
void CoreMetrics::setRandomSource(std::function<std::int32_t()> source) {
    std::lock_guard<std::mutex> lock(hookMutex());
    randomSource() = std::move(source);
}

// An empty function brings back defaultSend().
void CoreMetrics::setSender(std::function<void(const std::string&)> s) {
    std::lock_guard<std::mutex> lock(hookMutex());
    sender() = std::move(s);
}

// ---- Cookies --------------------------------------------------------------

Value CoreMetrics::readCookies() {
    Value ids = Value::dictionary();
    const auto api = URLManager::sharedInstance().apiserver();
    // Without an API address there is no site to look up cookies for, and the empty dictionary
    // makes callers that need a visitor id send nothing.
    if (!api) return ids;
    // The name depends on client id and device kind, for example "(null)|PHONEAPP_clogin" on a
    // phone without a client id.
    const std::string loginName =
        orNull(Settings::sharedInstance().coreMetricsClientID()) + "|" + upperAppKind() + "_clogin";
    bool visitorSeen = false, visitSeen = false;
    for (const auto& cookie : platform::CookieStore::shared().cookiesForURL(*api + "/api/init")) {
        // The seen flags make the first cookie of each name win; later cookies with the same name
        // are ignored even if the first gave no usable id.
        if (!visitorSeen && analyticstext::equalsIgnoringCase(cookie.name, "CoreID6")) {
            visitorSeen = true;
            // Keeps what comes before the first "|" and then before the first "&", so "900&x|7"
            // gives "900". When a mark is absent, find() returns npos and substr() keeps the whole
            // text.
            std::string v = cookie.value.substr(0, cookie.value.find('|'));
            ids.setObject("cjuid", v.substr(0, v.find('&')));
        } else if (!visitSeen && analyticstext::equalsIgnoringCase(cookie.name, loginName)) {
            visitSeen = true;
            std::optional<std::string> visit;
            for (const auto& pair : analyticstext::split(cookie.value, "&")) {
                // The key ends at the first "=" and the value starts after the last, so "l=a=b"
                // gives the value "b". A pair without "=" serves as both key and value. If "l"
                // occurs more than once, the last one counts.
                const auto first = pair.find('='), last = pair.rfind('=');
                auto key = platform::URL::percentDecode(pair.substr(0, first));
                auto value = platform::URL::percentDecode(last == std::string::npos ? pair : pair.substr(last + 1));
                if (key && *key == "l") visit = value; // a broken escape gives no id
            }
            if (visit) ids.setObject("cjsid", *visit);
        }
        if (visitorSeen && visitSeen) break;
    }
    return ids;
}

// ---- Page views -------------------------------------------------------------

void CoreMetrics::throwPageViewTagForPageID(const OptString& pageId, const OptString& pageCatId, const OptString& pv_a7,
                                            const OptString& viewStyle) {
    throwPageViewTagForPageID(pageId, pageCatId, pv_a7, viewStyle, std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt);
}

void CoreMetrics::throwPageViewTagForPageIDWithAB(const OptString& pageId, const OptString& pageCatId,
                                                  const OptString& pv_a7, const OptString& viewStyle,
                                                  const OptString& ab) {
    throwPageViewTagForPageID(pageId, pageCatId, pv_a7, viewStyle, ab, std::nullopt, std::nullopt, std::nullopt);
}

void CoreMetrics::throwPageViewTagForPageID(const OptString& pageId, const OptString& pageCatId, const OptString& pv_a7,
                                            const OptString& viewStyle, const OptString& ab, const OptString& se,
                                            const OptString& sr) {
    throwPageViewTagForPageID(pageId, pageCatId, pv_a7, viewStyle, ab, se, sr, std::nullopt);
}

void CoreMetrics::throwPageViewTagForPageIDWithUL(const OptString& pageId, const OptString& pageCatId,
                                                  const OptString& pv_a7, const OptString& viewStyle,
                                                  const OptString& ul) {
    throwPageViewTagForPageID(pageId, pageCatId, pv_a7, viewStyle, std::nullopt, std::nullopt, std::nullopt, ul);
}

void CoreMetrics::throwPageViewTagForPageID(const OptString& pageId, const OptString& pageCatId, const OptString& pv_a7,
                                            const OptString& viewStyle, const OptString& ab, const OptString& se,
                                            const OptString& sr, const OptString& ul) {
    // The fullest of the page view overloads; the others end here with the missing arguments as
    // nullopt. This tag needs both ids, while link and registration tags make do with the visitor
    // id.
    const Value ids = readCookies();
    if (!hasVisitorId(ids) || ids.objectOrNilForKey("cjsid").asString().empty()) return;
    Parameters p = head(1);
    addCookieIds(p, ids);
    // An empty address is treated like a missing one and replaced by the site root.
    p.emplace_back("ul", ul && !ul->empty() ? *ul : siteRoot());
    p.emplace_back("rl", siteRoot());
    p.emplace_back("pi", upperAppKind() + "|" + orNull(pageId));
    addWhenGiven(p, "cg", pageCatId);
    addWhenGiven(p, "pv_a7", pv_a7);
    addWhenGiven(p, "pv_a12", viewStyle);
    if (ab) p.emplace_back("pv_a5", "MobileTest_" + *ab);
    addWhenGiven(p, "se", se);
    addWhenGiven(p, "sr", sr);
    transmitCoreMetricData(buildQuery(p));
}

// ---- Link clicks ------------------------------------------------------------

void CoreMetrics::throwCoreMetricsFromGapWithArguments(const std::vector<std::string>& arguments,
                                                       const OptString& pageId) {
    // Only the first argument containing "-_-" produces a tag; the return after it ends the
    // search, and arguments without the mark are skipped.
    for (const auto& argument : arguments) {
        if (argument.find("-_-") == std::string::npos) continue;
        const auto parts = analyticstext::split(argument, "-_-");
        // Guards against short input: "a-_-b" has no third part, so it yields nullopt, which the
        // tail later turns into "title". Parts after the third are ignored.
        auto part = [&](std::size_t i) -> OptString { return i < parts.size() ? OptString(parts[i]) : std::nullopt; };
        throwManualLinkClickTagForPageID(pageId, URLManager::sharedInstance().apiserver(), pageId, part(0), part(1),
                                         part(2));
        return;
    }
}

void CoreMetrics::throwManualLinkClickTagForPageID(const OptString& pageId, const OptString& ul, const OptString& name,
                                                   const OptString& sp1, const OptString& sp2, const OptString& sp3) {
    throwManualLinkClickTagForPageID(pageId, ul, name, sp1, sp2, sp3, std::nullopt);
}

void CoreMetrics::throwManualLinkClickTagForPageID(const OptString& pageId, const OptString& ul, const OptString& name,
                                                   const OptString& sp1, const OptString& sp2, const OptString& sp3,
                                                   const OptString& ab) {
    // The first two parts fall back to "(null)", but a missing or empty third becomes "title".
    // With "Home Page", "Top" and no third part, the result after blanks are removed is
    // "cm_sp=HomePage-_-Top-_-title", and "cm_re=" carries the same tail.
    const std::string tail = orNull(sp1) + "-_-" + orNull(sp2) + "-_-" + (sp3 && !sp3->empty() ? *sp3 : "title");
    auto noBlanks = [](std::string s) {
        std::erase(s, ' ');
        return s;
    };
    sendManualLinkClickTag(pageId, ul, name, noBlanks("cm_sp=" + tail), noBlanks("cm_re=" + tail), ab);
}

void CoreMetrics::sendManualLinkClickTag(const OptString& pageId, const OptString& ul, const OptString& name,
                                         const OptString& cmSP, const OptString& cmRE, const OptString& ab) {
    const Value ids = readCookies();
    if (!hasVisitorId(ids)) return;
    Parameters p = head(8);
    p.emplace_back("pi", upperAppKind() + "|" + orNull(pageId));
    p.emplace_back("ti", nowText());
    p.emplace_back("nm", orNull(name));
    p.emplace_back("ul", orNull(ul));
    p.emplace_back("rf", orNull(ul));
    // This is a query inside one value. buildQuery() escapes its "?", "&" and "=" to %3F, %26 and
    // %3D, so the collector's own query is not split by them.
    p.emplace_back("hr", "?" + orNull(cmSP) + "&" + orNull(cmRE));
    addCookieIds(p, ids);
    if (ab) p.emplace_back("pv_a5", "MobileTest_" + *ab);
    transmitCoreMetricData(buildQuery(p));
}

// ---- Element and registration ---------------------------------------------

void CoreMetrics::throwRateKVTApp(const OptString& elementId, const OptString& elementCategory) {
    // Reads no cookies, so this tag goes out even when the visitor is unknown.
    Parameters p = head(15);
    p.emplace_back("ti", nowText());
    p.emplace_back("eid", orNull(elementId));
    p.emplace_back("ecat", orNull(elementCategory));
    p.emplace_back("pflg", "0");
    transmitCoreMetricData(buildQuery(p));
}

// ---- Technical properties, push messages and deep links --------------------

void CoreMetrics::throwTechnicalPropertiesTag() {
    auto& device = platform::Device::current();
    const platform::Rect screen = device.screenBounds();
    char width[32], height[32];
    // Screen sizes are floating point, so they are rounded to whole numbers: 375.0 is sent as
    // "375".
    std::snprintf(width, sizeof width, "%.0f", screen.width);
    std::snprintf(height, sizeof height, "%.0f", screen.height);
    Parameters p = head(6);
    p.emplace_back("pi", upperAppKind() + "|TechnicalProperties");
    p.emplace_back("sw", width);
    p.emplace_back("sh", height);
    p.emplace_back("dm", device.model());
    p.emplace_back("os", device.systemVersion());
    p.emplace_back("bn", platform::Bundle::version());
    transmitCoreMetricData(buildQuery(p));
}

void CoreMetrics::throwPushNotificationTag() {
    // The date is formatted from the run loop's clock, the same one nowText() reads, so a
    // controlled clock governs both "dt" and "ti".
    throwPushNotificationTagWithDate(Helpers::stringFromDate(platform::RunLoop::main().wallNow(), "yyyy-MM-dd HH:mm:ss"));
}

void CoreMetrics::throwPushNotificationTagWithDate(const OptString& date) {
    Parameters p = head(5);
    p.emplace_back("pi", upperAppKind() + "|PushNotification");
    p.emplace_back("ti", nowText());
    p.emplace_back("nm", "PushNotification");
    // A caller that passes no date still gets a tag, with "dt" set to "(null)".
    p.emplace_back("dt", orNull(date));
    p.emplace_back("ul", siteRoot());
    transmitCoreMetricData(buildQuery(p));
}

void CoreMetrics::throwDeeplinkNotificationTagWithUrl(const OptString& url) {
    Parameters p = head(5);
    p.emplace_back("pi", upperAppKind() + "|DeepLink");
    p.emplace_back("ti", nowText());
    p.emplace_back("nm", "DeepLink");
    // Unlike "nm", the address never reads "(null)": a missing or empty link falls back to the
    // site root.
    p.emplace_back("ul", url && !url->empty() ? *url : siteRoot());
    transmitCoreMetricData(buildQuery(p));
}

void CoreMetrics::throwRegistrationTagForEmailAddress(const OptString& email, const OptString& customerId) {
    const Value ids = readCookies();
    if (!hasVisitorId(ids)) return;
    Parameters p = head(2);
    addCookieIds(p, ids);
    p.emplace_back("ul", siteRoot());
    p.emplace_back("cd", orNull(customerId));
    // A missing e-mail drops the parameter, whereas a missing customer id is still sent as
    // "(null)".
    addWhenGiven(p, "em", email);
    p.emplace_back("rf", siteRoot());
    p.emplace_back("ul", siteRoot());
    transmitCoreMetricData(buildQuery(p));
}

void CoreMetrics::transmitCoreMetricData(const std::string& query) {
    const std::string url = collectorBaseURL() + "/cm" + query;
    static auto* traffic = new platform::ServiceRecorder("collector"); // lives for the process
    // Recorded before sending, so the entry shows that a tag was produced, not that it arrived.
    // Tags that go to a replaced sender are recorded too.
    traffic->record("tag", platform::Value::dictionary({{"url", url}}));
    std::function<void(const std::string&)> send;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        // Copied under the lock and called after it is released, so a replaced sender may itself
        // call setSender() or trigger another tag.
        send = sender();
    }
    if (send) send(url);
    else defaultSend(url);
}
