/*
 * Reads a product badge and fixes its colour during that reading, by looking up the badge kind in
 * a constant table. The colour is not recomputed when className changes later.
 */
#include "Model/KVTFlag.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative char values, hence the cast to unsigned char.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

struct BadgeColour {
    std::string_view kind;
    platform::Color color;
};

const platform::Color kBlue = platform::Color::rgba(0.0, 0.816, 1.0);
const platform::Color kRed = platform::Color::rgba(1.0, 0.137, 0.22);

const BadgeColour kBadgeColours[] = {
    {"pre-sale", kBlue},
    {"sold-out", platform::Color::rgba(0.549, 0.549, 0.549)},
    {"todays-special", kRed},
    {"this-day-only", kRed},
    {"tspresale", kRed},
    {"bonus-buy", kBlue},
    {"show-stopper", platform::Color::rgba(0.988, 0.498, 0.855)},
    {"clearance", platform::Color::rgba(1.0, 0.137, 0.031)},
    {"cust-pick", kBlue},
    {"kvt-event", platform::Color::rgba(0.0, 0.816, 0.0)},
    {"daily-fix", platform::Color::rgba(0.0, 0.0, 0.0)},
};

} // namespace

KVTFlag& KVTFlag::initWithDictionary(const platform::Value& dict) {
    KVTModel::initWithDictionary(dict);
    // Runs after the base reading because that fills className. A dictionary without ClassName
    // gives clear, while anything but a dictionary leaves color unset.
    if (dict.isDictionary()) color = colorForCallout(className);
    return *this;
}

platform::Color KVTFlag::colorForCallout(const std::optional<std::string>& kind) {
    if (!kind || kind->empty()) return platform::Color::clear();
    for (const auto& badge : kBadgeColours)
        if (equalsIgnoringCase(*kind, badge.kind)) return badge.color;
    // A kind missing from the table still gets a visible badge, in the pre-sale blue.
    return kBlue;
}
