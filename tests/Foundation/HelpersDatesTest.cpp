/*
 * Pins down the date helpers: the offset from US Eastern time, the parsing of feed dates, hour
 * texts, range checks and day counts. Their results depend on the machine's time zone and, for the
 * offset, on the locale, both of which are process-wide. Scoped guards set them and put the old
 * values back when a block or loop pass ends. The instants are fixed epoch seconds, so the results
 * do not depend on when the tests run.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <cstdlib>
#include <ctime>

#include "Foundation/Helpers.h"
#include "support/TestSupport.h"

using Date = Helpers::Date;

namespace {

Date at(long long epochSeconds) { return Date(std::chrono::seconds(epochSeconds)); }

// The machine's zone for the life of the object.
class ScopedTZ {
public:
    // The old value is copied into a string before setenv, since the pointer from getenv may not
    // survive the change.
    explicit ScopedTZ(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A variable that was not set before is removed rather than left empty, as an empty TZ has a
    // meaning of its own. tzset then makes the C library reread it.
    ~ScopedTZ() {
        if (previous_) ::setenv("TZ", previous_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

// The device's locale for the life of the object.
class ScopedLocale {
public:
    // previous_ is initialised before the body runs, so it holds the locale from before the
    // change.
    explicit ScopedLocale(const char* name) : previous_(icu::Locale::getDefault()) { set(icu::Locale(name)); }
    ~ScopedLocale() { set(previous_); }

private:
    static void set(const icu::Locale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }
    icu::Locale previous_;
};

// One instant in US winter time and one in daylight time, so a zone that does not move its clocks
// gives two different offsets.
const long long kJanuary = 1484481600; // 2017-01-15 12:00 UTC
const long long kJuly = 1500120000;    // 2017-07-15 12:00 UTC

} // namespace

class HelpersDatesTest : public kvttest::PlatformTest {
protected:
    // As a member it is in place before SetUp and outlasts TearDown, so a test here starts in US
    // English.
    ScopedLocale usEnglish_{"en_US"};
};

TEST_F(HelpersDatesTest, OffsetFromUSEasternFollowsTheMachineZone) {
    // The texts are whole hours relative to New York. Phoenix stays at UTC-7 while New York goes
    // from UTC-5 to UTC-4, hence "-2" and then "-3". Zones outside the handled US ones give "0",
    // even Honolulu, which is really hours behind.
    struct Case {
        const char* zone;
        const char* january;
        const char* july;
    };
    const Case cases[] = {
        {"America/Phoenix", "-2", "-3"}, // no daylight time: New York moves, Phoenix does not
        {"America/Denver", "-2", "-2"},
        {"America/Chicago", "-1", "-1"},
        {"America/Los_Angeles", "-3", "-3"},
        {":America/Los_Angeles", "-3", "-3"},
        {"America/New_York", "0", "0"},
        {"Pacific/Honolulu", "0", "0"},
        {"Europe/London", "0", "0"},
        {"Asia/Tokyo", "0", "0"},
        {"UTC", "0", "0"},
    };
    for (const auto& c : cases) {
        ScopedTZ tz(c.zone);
        EXPECT_EQ(Helpers::returnTimeZoneAbbrevationFromDate(at(kJanuary)), c.january) << c.zone;
        EXPECT_EQ(Helpers::returnTimeZoneAbbrevationFromDate(at(kJuly)), c.july) << c.zone;
    }
}

TEST_F(HelpersDatesTest, LocalesThatWriteZonesAsGmtOffsetsGiveZero) {
    for (const char* locale : {"de_DE", "en_GB", "fr_FR"}) {
        // Sits inside the fixture's US English guard and returns to it after each pass. The zones
        // below give non-zero offsets in US English, so the "0" comes from the locale.
        ScopedLocale l(locale);
        for (const char* zone : {"America/Chicago", "America/Phoenix", "America/Los_Angeles"}) {
            ScopedTZ tz(zone);
            EXPECT_EQ(Helpers::returnTimeZoneAbbrevationFromDate(at(kJuly)), "0") << locale << " " << zone;
        }
    }
}

TEST_F(HelpersDatesTest, FeedDatesAreReadInTheMachineZone) {
    struct Case {
        const char* zone;
        long long epoch; // 2017-03-05 20:00 in that zone
    };
    // The same wall-clock time gives a different instant per zone. Chicago is at UTC-6 on that
    // date, so 6 * 3600 = 21600 seconds are added to the UTC value; Adelaide, at UTC+10:30, is
    // 37800 seconds below it.
    const Case cases[] = {
        {"UTC", 1488744000},
        {"America/Chicago", 1488765600},
        {"America/Los_Angeles", 1488772800},
        {"Asia/Tokyo", 1488711600},
        {"Australia/Adelaide", 1488706200}, // half-hour offset
    };
    for (const auto& c : cases) {
        ScopedTZ tz(c.zone);
        auto date = Helpers::dateFromString("2017-03-05T20:00:00");
        ASSERT_TRUE(date) << c.zone;
        EXPECT_EQ(*date, at(c.epoch)) << c.zone;
        EXPECT_EQ(Helpers::hourForStartDate(*date), "20") << c.zone;
        EXPECT_EQ(Helpers::dateFromString("2017-03-5T20:00:00"), date) << c.zone; // "d" takes one digit
    }
    ScopedTZ tz("America/New_York");
    // The whole text must match and name a real date. A lenient parser would roll 30 February over
    // into March, and a trailing "Z" would be silently ignored.
    for (const char* bad : {"2017-03-05 20:00:00", "2017-03-05T20:00:00Z", "2017-03-05T20:00", "2017-02-30T20:00:00",
                            "2017-03-05T25:00:00", "", "tomorrow"})
        EXPECT_FALSE(Helpers::dateFromString(bad)) << bad;
}

TEST_F(HelpersDatesTest, ShowTimesAndHours) {
    const Date nine = at(1500123600); // 2017-07-15 13:00 UTC: 9 am in New York
    const Date ten = nine + std::chrono::hours(1);
    {
        ScopedTZ tz("America/New_York");
        // The AM or PM mark is written once, taken from the pair's end.
        EXPECT_EQ(Helpers::timeForStartDate(nine, ten), "9 - 10 AM");
        EXPECT_EQ(Helpers::hourForDateIncludeAM(ten + std::chrono::hours(5)), "3 PM");
        EXPECT_EQ(Helpers::hourForStartDate(nine - std::chrono::hours(4)), "5");
    }
    {
        ScopedTZ tz("America/Chicago");
        EXPECT_EQ(Helpers::timeForStartDate(nine, ten), "8 - 9 AM");
    }
    {
        ScopedTZ tz("UTC");
        EXPECT_EQ(Helpers::timeForStartDate(nine, ten), "1 - 2 PM");
        // Thirteen hours before 13:00 is midnight, shown as "0": this helper uses a 24-hour clock
        // without padding, unlike the ranges.
        EXPECT_EQ(Helpers::hourForStartDate(nine - std::chrono::hours(13)), "0");
    }
}

TEST_F(HelpersDatesTest, RangesIncludeBothEnds) {
    const Date start = at(kJanuary), end = at(kJuly);
    EXPECT_TRUE(Helpers::date(start, start, end));
    EXPECT_TRUE(Helpers::date(end, start, end));
    EXPECT_TRUE(Helpers::date(start + std::chrono::hours(1), start, end));
    // One millisecond outside either end is enough to fail, so the comparison must not round to
    // seconds.
    EXPECT_FALSE(Helpers::date(start - std::chrono::milliseconds(1), start, end));
    EXPECT_FALSE(Helpers::date(end + std::chrono::milliseconds(1), start, end));
}

TEST_F(HelpersDatesTest, DaysCountCalendarDaysOfTheMachineZone) {
    const long long julyFifteenthNewYork = 1500091200; // 2017-07-15 00:00 EDT
    const Date midnight = at(julyFifteenthNewYork);
    {
        ScopedTZ tz("America/New_York");
        EXPECT_EQ(Helpers::daysBetweenDate(midnight, midnight + std::chrono::minutes(23 * 60 + 59)), 0);
        // Two minutes that cross midnight count as one day, while 23 hours 59 minutes within one
        // day count as none. Swapping the arguments gives the negative count.
        const Date lateEvening = midnight - std::chrono::minutes(1);
        EXPECT_EQ(Helpers::daysBetweenDate(lateEvening, midnight + std::chrono::minutes(1)), 1);
        EXPECT_EQ(Helpers::daysBetweenDate(midnight + std::chrono::minutes(1), lateEvening), -1);
        // Across the spring change (a 23-hour day) it still counts calendar days.
        const Date march11Noon = at(1489251600); // 2017-03-11 12:00 EST
        // The 47 hours end at noon on 13 March, because the 12th loses an hour. Dividing by 24
        // would give 1 instead of 2.
        EXPECT_EQ(Helpers::daysBetweenDate(march11Noon, march11Noon + std::chrono::hours(47)), 2);
        EXPECT_EQ(Helpers::daysBetweenDate(midnight, midnight + std::chrono::hours(24 * 30)), 30);
    }
    {
        // The same two instants lie on one day in London.
        ScopedTZ tz("Europe/London");
        // Midnight in New York is 5 am in London, so both instants fall on 15 July there.
        EXPECT_EQ(Helpers::daysBetweenDate(midnight - std::chrono::minutes(1), midnight + std::chrono::minutes(1)), 0);
    }
}
