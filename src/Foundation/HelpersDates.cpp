#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "Foundation/Helpers.h"

namespace {

using Date = Helpers::Date;

UDate toUDate(Date date) {
    return std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
}

Date fromUDate(UDate ms) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double, std::milli>(ms)));
}

// What decides the host's zone: TZ, else /etc/localtime (a link, or a copy
// that ICU has to search the zone database for).
std::string hostZoneKey() {
    std::string key;
    if (const char* tz = std::getenv("TZ")) key = std::string("TZ=") + tz;
    key += '|';
    char target[PATH_MAX];
    ssize_t n = ::readlink("/etc/localtime", target, sizeof target);
    if (n > 0) key.append(target, static_cast<std::size_t>(n));
    struct stat st {};
    if (::stat("/etc/localtime", &st) == 0)
        key += '|' + std::to_string(st.st_ino) + '|' + std::to_string(st.st_mtim.tv_sec) + '.' +
               std::to_string(st.st_mtim.tv_nsec);
    return key;
}

// The device's time zone as the system reports it now, so that a change of
// zone is seen at once; the look-up is only repeated when what decides it
// has changed. ICU's own default zone is read once and never followed.
std::unique_ptr<icu::TimeZone> deviceTimeZone() {
    // ICU's default zone detection shares the host look-up's buffers: let it
    // run first, once, so that only this function uses them afterwards.
    static const bool defaultReady = [] {
        delete icu::TimeZone::createDefault();
        return true;
    }();
    (void)defaultReady;
    static std::mutex hostLookup;
    static std::string cachedKey;
    static std::unique_ptr<icu::TimeZone> cachedZone;
    std::string key = hostZoneKey();
    std::lock_guard<std::mutex> lock(hostLookup);
    if (!cachedZone || key != cachedKey) {
        cachedZone.reset(icu::TimeZone::detectHostTimeZone());
        cachedKey = std::move(key);
    }
    return std::unique_ptr<icu::TimeZone>(cachedZone ? cachedZone->clone() : nullptr);
}

std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const char* pattern, std::unique_ptr<icu::TimeZone> zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                             icu::Locale::getDefault(), status);
    if (U_FAILURE(status)) return nullptr;
    if (zone) formatter->adoptTimeZone(zone.release());
    return formatter;
}

std::string format(const char* pattern, Date date, std::unique_ptr<icu::TimeZone> zone) {
    auto formatter = makeFormatter(pattern, std::move(zone));
    if (!formatter) return {};
    icu::UnicodeString text;
    formatter->format(toUDate(date), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string formatInDeviceZone(const char* pattern, Date date) { return format(pattern, date, deviceTimeZone()); }

// Julian day number of the date's calendar day in the device's zone.
std::optional<int32_t> julianDay(Date date) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(deviceTimeZone().release(), icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !calendar) return std::nullopt;
    calendar->setTime(toUDate(date), status);
    int32_t day = calendar->get(UCAL_JULIAN_DAY, status);
    if (U_FAILURE(status)) return std::nullopt;
    return day;
}

} // namespace

std::optional<Helpers::Date> Helpers::dateFromString(std::string_view text) {
    auto formatter = makeFormatter("yyyy-MM-d'T'HH:mm:ss", deviceTimeZone());
    if (!formatter) return std::nullopt;
    formatter->setLenient(false);
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition position(0);
    UDate parsed = formatter->parse(input, position);
    // The whole text must be the date: trailing characters are no match.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return fromUDate(parsed);
}

std::string Helpers::timeForStartDate(Date start, Date end) {
    return formatInDeviceZone("h", start) + " - " + formatInDeviceZone("h a", end);
}

std::string Helpers::hourForStartDate(Date date) { return formatInDeviceZone("H", date); }

std::string Helpers::hourForDateIncludeAM(Date date) { return formatInDeviceZone("h a", date); }

bool Helpers::date(Date d, Date start, Date end) { return !(d < start) && !(d > end); }

std::string Helpers::returnTimeZoneAbbrevationFromDate(Date date) {
    const std::string zone = formatInDeviceZone("z", date);
    if (zone == "CST" || zone == "CDT") return "-1";
    if (zone == "MDT") return "-2";
    if (zone == "MST") {
        // Arizona keeps standard time all year: three hours behind New York
        // while New York is on daylight time, two otherwise.
        std::unique_ptr<icu::TimeZone> newYork(icu::TimeZone::createTimeZone("America/New_York"));
        return format("zzz", date, std::move(newYork)) == "EDT" ? "-3" : "-2";
    }
    if (zone == "PST" || zone == "PDT") return "-3";
    return "0";
}

long Helpers::daysBetweenDate(Date from, Date to) {
    auto a = julianDay(from);
    auto b = julianDay(to);
    if (!a || !b) return 0;
    return static_cast<long>(*b) - static_cast<long>(*a);
}

std::string Helpers::stringFromDate(Date date, const char* pattern) { return formatInDeviceZone(pattern, date); }

Helpers::Date Helpers::dateByAddingDays(Date date, long days) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(deviceTimeZone().release(), icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !calendar) return date + std::chrono::hours(24 * days);
    calendar->setTime(toUDate(date), status);
    calendar->add(UCAL_DATE, static_cast<int32_t>(days), status);
    UDate moved = calendar->getTime(status);
    if (U_FAILURE(status)) return date + std::chrono::hours(24 * days);
    return fromUDate(moved);
}
