#pragma once

// The browse server's live-TV feeds of the sample shop, as XML text: the
// products on air and recently aired of each channel (the on-air product
// moves on every 20 minutes of the day), built from the catalogue's products.
// Text may hold {apiBase} and {imagesBase}, filled in per request.
//
// Header only, so that a benchmark can parse the very bytes the server sends.

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "SampleServer/Catalogue.h"
#include "SampleServer/Routes.h"

namespace sampleserver::livefeeds {

inline std::string decimal(int cents) { return catalogue::money(cents).substr(1); }

// One SimpleProduct element of a catalogue product.
inline std::string simpleProduct(const catalogue::Product& p) {
    const std::string image = "{imagesBase}/is/image/Tamberlyn/";
    std::string x = "<SimpleProduct>";
    x += "<WebPID>" + p.id + "</WebPID>";
    x += "<ProductName>" + escapeMarkup(p.name) + "</ProductName>";
    x += "<ImageName>" + p.id + "</ImageName>";
    x += "<ImageUrl>" + image + p.id + "?$#RECIPE#$</ImageUrl>";
    const int low = p.priceCents, high = p.number % 5 == 0 ? p.priceCents + 1000 : p.priceCents;
    x += "<Tier1><Label>KVT Price</Label><Price>" + decimal(p.priceCents) + "</Price><MinPrice>" + decimal(low) +
         "</MinPrice><MaxPrice>" + decimal(high) + "</MaxPrice></Tier1>";
    if (p.wasCents > 0) x += "<Tier2><Price>" + decimal(p.wasCents) + "</Price></Tier2>";
    x += "<PaceletCD>" + std::to_string(p.priceCents >= 5000 ? 3 + p.number % 3 : 1) + "</PaceletCD>";
    x += "<MatrixItemsCount>" + std::to_string(p.moreColors ? 4 : 1) + "</MatrixItemsCount>";
    char rating[16];
    std::snprintf(rating, sizeof rating, "%.1f", p.rating);
    x += std::string("<ReviewInfo AverageRating=\"") + rating + "\" TotalCount=\"" + std::to_string(p.ratingCount) + "\"/>";
    if (p.number % 4 == 1) x += "<ProductFlags><ProductFlag Label=\"New\"/><ProductFlag Label=\"Free Shipping\"/></ProductFlags>";
    else if (p.number % 4 == 2) x += "<ProductFlags><ProductFlag Label=\"Customer Pick\"/></ProductFlags>";
    x += std::string("<SoldOut>") + (p.flag == "sold-out" ? "true" : "false") + "</SoldOut>";
    if (p.moreColors) {
        x += "<Colors>";
        x += "<Color ImageName=\"" + p.id + "\" ImageUrl=\"" + image + p.id + "?$#RECIPE#$\"/>";
        for (int k = 1; k <= 3; ++k) {
            std::string alt = p.id + "_" + std::to_string(k);
            x += "<Color ImageName=\"" + alt + "\" ImageUrl=\"" + image + alt + "?$#RECIPE#$\"/>";
        }
        x += "</Colors>";
    }
    x += "<Video><HiVideoUrl>{apiBase}/video/" + p.id + "/playlist.m3u8</HiVideoUrl></Video>";
    x += "</SimpleProduct>";
    return x;
}

// The products of a channel ("1" or "4") shown at a minute of the day: the
// one on air first, then those before it.
inline std::vector<const catalogue::Product*> airedProducts(const std::string& channel, int minuteOfDay, std::size_t count) {
    const auto& all = catalogue::Catalogue::shared().products();
    std::vector<const catalogue::Product*> out;
    if (all.empty()) return out;
    const std::size_t stride = channel == "1" ? 13 : 17;
    const std::size_t slot = static_cast<std::size_t>(minuteOfDay / 20) + (channel == "1" ? 0 : 500);
    for (std::size_t k = 0; k < count; ++k) out.push_back(&all[((slot + all.size() - k) * stride) % all.size()]);
    return out;
}

inline std::string productsFeed(const std::vector<const catalogue::Product*>& products) {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Products>";
    for (const auto* p : products) x += simpleProduct(*p);
    return x + "</Products>\n";
}

// ---- Program guide -------------------------------------------------------------------
// A day is 24 one-hour shows, written in the shopper's wall-clock time: the
// request names the day and the shopper's hour offset from US Eastern time,
// so the same show stands at the same Eastern hour for every shopper.

struct Host {
    const char* name;
    const char* picture; // file name on the image server, without ".jpg"
};

inline const std::vector<Host>& hosts() {
    static const std::vector<Host> h = {{"Marisol Avery", "host-marisol"}, {"Dane Whitfield", "host-dane"},
                                        {"Priya Castellan", "host-priya"},  {"Oren Lindqvist", "host-oren"},
                                        {"Tessa Morrow", "host-tessa"},    {"Jonah Bellweather", "host-jonah"}};
    return h;
}

inline const std::vector<std::string>& showTitles() {
    static const std::vector<std::string> t = {
        "Morning Kitchen Live", "Jewelry Showcase", "Home Refresh", "Beauty Studio", "Fashion Closet",
        "Healthy Living", "Gadget Hour", "Garden & Patio", "Cozy Bedding", "Sparkle & Shine", "Weekend Style",
        "Cook's Corner"};
    return t;
}

struct Day {
    int year = 0, month = 0, day = 0;
};

// "2026-12-16" (strict digits); nullopt for anything else.
inline std::optional<Day> parseDay(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    Day d{std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2))};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return std::nullopt;
    return d;
}

// Days since 1970-01-01 (civil calendar).
inline long dayNumber(const Day& d) {
    const int y = d.year - (d.month <= 2);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * static_cast<unsigned>(d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d.day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

inline Day dayOf(long number) {
    number += 719468;
    const long era = (number >= 0 ? number : number - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(number - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    Day d;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(static_cast<long>(yoe) + era * 400 + (d.month <= 2));
    return d;
}

inline std::string stamp(const Day& d, int hour) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:00:00", d.year, d.month, d.day, hour);
    return buf;
}

inline std::string hourText(int hour) {
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    return std::to_string(h12) + ":00 " + (hour < 12 ? "AM" : "PM");
}

// The show of a channel at an Eastern hour of a day (same for every offset).
inline std::size_t showIndex(const std::string& channel, long dayNo, int easternHour) {
    return static_cast<std::size_t>((dayNo * 7 + easternHour * 5 + (channel == "1" ? 0 : 3)) % 12 + 12) % 12;
}

inline std::string hostElement(std::size_t index, const std::string& element, const std::string& wearing) {
    const Host& h = hosts()[index % hosts().size()];
    return "<" + element + " Name=\"" + std::string(h.name) + "\"><ThumbnailPath>/hosts/" + h.picture +
           ".jpg</ThumbnailPath>" + (wearing.empty() ? "" : "<CurrentWearing>" + wearing + "</CurrentWearing>") + "</" +
           element + ">";
}

// A TVSchedule element (or another element name of the same shape).
inline std::string scheduleEntry(const std::string& element, const std::string& channel, const Day& day, int hour,
                                 int offset, const std::string& inner = "", std::optional<std::size_t> sameShow = std::nullopt) {
    const long dayNo = dayNumber(day);
    const int eastern = ((hour - offset) % 24 + 24) % 24;
    const std::size_t show = sameShow.value_or(showIndex(channel, dayNo, eastern));
    const Day endDay = hour == 23 ? dayOf(dayNo + 1) : day;
    std::string x = "<" + element + " StartTime=\"" + stamp(day, hour) + "\" EndTime=\"" + stamp(endDay, (hour + 1) % 24) +
                    "\"><Title>" + escapeMarkup(showTitles()[show]) + "</Title>";
    // Every fifth hour has no host: the channel's placeholder shows.
    if ((eastern + static_cast<int>(show)) % 5 != 0) x += hostElement(show + static_cast<std::size_t>(eastern), "Host", "");
    return x + inner + "</" + element + ">";
}

inline std::string daySchedule(const std::string& channel, const Day& day, int offset) {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ProgramGuide>";
    for (int hour = 0; hour < 24; ++hour) x += scheduleEntry("TVSchedule", channel, day, hour, offset);
    return x + "</ProgramGuide>\n";
}

// The show at a day's hour with its product groups and its next airings.
inline std::string showDetail(const std::string& channel, const Day& day, int hour, int offset) {
    const long dayNo = dayNumber(day);
    const auto& all = catalogue::Catalogue::shared().products();
    auto pick = [&](std::size_t salt, std::size_t n) {
        std::string x;
        for (std::size_t k = 0; k < n && !all.empty(); ++k)
            x += simpleProduct(all[(static_cast<std::size_t>(dayNo) * 31 + static_cast<std::size_t>(hour) * 53 + salt * 11 + k * 7 +
                                    (channel == "1" ? 0 : 400)) % all.size()]);
        return x;
    };
    const int eastern = ((hour - offset) % 24 + 24) % 24;
    const std::size_t show = showIndex(channel, dayNo, eastern);
    std::string groups = hostElement(show + static_cast<std::size_t>(eastern), "Host", pick(1, 2)) +
                         "<Guest Name=\"Celia Brandt\"><CurrentWearing>" + pick(2, 2) + "</CurrentWearing></Guest>" +
                         "<Model><CurrentWearing>" + pick(3, 2) + "</CurrentWearing></Model>" +
                         "<TVSet><CurrentWearing>" + pick(4, 3) + "</CurrentWearing></TVSet>";
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ProgramGuide><Products>" + pick(0, 6) + "</Products>";
    x += scheduleEntry("TVSchedule", channel, day, hour, offset, groups);
    // The same show again at the same hour on the next three days.
    for (long k = 1; k <= 3; ++k) {
        const std::string range = "<Range>" + hourText(hour) + " - " + hourText((hour + 1) % 24) + "</Range>";
        x += scheduleEntry("TVScheduleUpComing", channel, dayOf(dayNo + k), hour, offset, range, show);
    }
    return x + "</ProgramGuide>\n";
}

} // namespace sampleserver::livefeeds
