#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Core/Value.h"

// Tags for the web-analytics collector: page views (kind 1), registrations
// (2), manual link clicks (8) and element tags (15), each one fire-and-forget
// GET whose query carries the tag. The visitor and visit ids come from the
// site's cookies.
class CoreMetrics {
public:
    using OptString = std::optional<std::string>;
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    CoreMetrics() = delete;

    // Page views: the shorter forms leave their missing arguments absent.
    static void throwPageViewTagForPageID(const OptString& pageId, const OptString& pageCatId, const OptString& pv_a7,
                                          const OptString& viewStyle);
    static void throwPageViewTagForPageIDWithAB(const OptString& pageId, const OptString& pageCatId,
                                                const OptString& pv_a7, const OptString& viewStyle, const OptString& ab);
    static void throwPageViewTagForPageID(const OptString& pageId, const OptString& pageCatId, const OptString& pv_a7,
                                          const OptString& viewStyle, const OptString& ab, const OptString& se,
                                          const OptString& sr);
    static void throwPageViewTagForPageIDWithUL(const OptString& pageId, const OptString& pageCatId,
                                                const OptString& pv_a7, const OptString& viewStyle, const OptString& ul);
    // {"cjuid": visitor id, "cjsid": visit id}, each only when found.
    static platform::Value readCookies();
    static void throwPageViewTagForPageID(const OptString& pageId, const OptString& pageCatId, const OptString& pv_a7,
                                          const OptString& viewStyle, const OptString& ab, const OptString& se,
                                          const OptString& sr, const OptString& ul);

    // Link clicks.
    static void throwCoreMetricsFromGapWithArguments(const std::vector<std::string>& arguments, const OptString& pageId);
    static void throwManualLinkClickTagForPageID(const OptString& pageId, const OptString& ul, const OptString& name,
                                                 const OptString& sp1, const OptString& sp2, const OptString& sp3);
    static void throwManualLinkClickTagForPageID(const OptString& pageId, const OptString& ul, const OptString& name,
                                                 const OptString& sp1, const OptString& sp2, const OptString& sp3,
                                                 const OptString& ab);
    static void sendManualLinkClickTag(const OptString& pageId, const OptString& ul, const OptString& name,
                                       const OptString& cmSP, const OptString& cmRE, const OptString& ab);

    static void throwRateKVTApp(const OptString& elementId, const OptString& elementCategory);

    // Technical properties (kind 6): screen size in points, device model,
    // system version and build number.
    static void throwTechnicalPropertiesTag();
    // Push message and deep link (kind 5). The push tag without a date carries
    // the current date ("yyyy-MM-dd HH:mm:ss", device time zone).
    static void throwPushNotificationTag();
    static void throwPushNotificationTagWithDate(const OptString& date);
    static void throwDeeplinkNotificationTagWithUrl(const OptString& url);
    // Sends a finished query ("?tid=...") to the collector of the current API server.
    static void transmitCoreMetricData(const std::string& query);
    static void throwRegistrationTagForEmailAddress(const OptString& email, const OptString& customerId);

    // ---- Building blocks --------------------------------------------------
    // One value escaped on its own, so nothing in it can act as a separator.
    static std::string escapeValue(std::string_view value);
    // "?name=value&name=value..." with every value escaped.
    static std::string buildQuery(const Parameters& parameters);
    // The common head of every tag.
    static Parameters head(int tagKind);
    // The collector for the current API server: the first-party one for a
    // production host, else the vendor's test collector; https unless the
    // host is the loopback.
    static std::string collectorBaseURL();
    // "http://" + the site's web domain.
    static std::string siteRoot();
    // "TabletApp" or "PhoneApp".
    static std::string appKind();

    // Test hooks: the random source of "rnd" and the sender of finished
    // addresses (empty restores the defaults).
    static void setRandomSource(std::function<std::int32_t()> source);
    static void setSender(std::function<void(const std::string& url)> sender);
};
