#pragma once

#include <string_view>

#include "Platform/Core/Geometry.h"

// Colours from the design's and the servers' hex texts, and the brand colours.
struct UIColor {
    UIColor() = delete;

    // "#RRGGBB", "RRGGBB" or "0xRRGGBB", trimmed, any case; anything else is red.
    static platform::Color colorWithHexString(std::string_view text);
    // The hexadecimal number after the first character ("#" added when the
    // text has none), as 0xRRGGBB; no length check, 0 (black) when unreadable.
    static platform::Color colorFromHexString(std::string_view text);
    static platform::Color colorFromString(std::string_view text) { return colorFromHexString(text); }

    static platform::Color KVTBlueColor();      // "#00a3e0"
    static platform::Color KVTTextLabelColor(); // "#333333"
    static platform::Color KVTBorderColor();    // "#979797"
    static platform::Color grayBackgroundColor();
};
