/*
 * Checks two ways of turning hex text into a colour, plus the named colours. colorWithHexString
 * demands six digits after trimming and answers red otherwise, while colorFromHexString takes
 * whatever number it can read.
 */
#include <gtest/gtest.h>

#include "Foundation/UIColor+HexString.h"

using platform::Color;

namespace {
// Dividing by 255.0 keeps the fraction that integer division would drop: 0x33 is 51, giving 0.2.
Color rgb(int r, int g, int b) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1.0); }
} // namespace

TEST(UIColorHexStringTest, HexStringParsesSixDigitsAndFallsBackToRed) {
    const Color blue = rgb(0, 0xa3, 0xe0);
    for (const char* text : {"#00a3e0", "00A3E0", "0x00a3e0", "0X00A3E0", "  #00a3e0 \n", "\t00a3e0\u00a0", "0x#00a3e0"})
        EXPECT_EQ(UIColor::colorWithHexString(text), blue) << text;
    // The "0x" prefix is removed before "#", so "#0x00a3e0" still has eight characters left and
    // fails, although "0x#00a3e0" passes.
    for (const char* text : {"#00a3e", "00a3e", "00a3e0ff", "#00a3e0ff", "", "#", "   ", "#0x00a3e0"})
        EXPECT_EQ(UIColor::colorWithHexString(text), Color::red_()) << text;
    EXPECT_EQ(UIColor::colorWithHexString("GG00ff"), rgb(0, 0, 255)); // an unreadable pair counts as 0

    EXPECT_EQ(UIColor::KVTBlueColor(), blue);
    EXPECT_EQ(UIColor::KVTTextLabelColor(), rgb(0x33, 0x33, 0x33));
    EXPECT_EQ(UIColor::KVTBorderColor(), rgb(0x97, 0x97, 0x97));
    EXPECT_EQ(UIColor::grayBackgroundColor(), rgb(244, 244, 244));
}

TEST(UIColorHexStringTest, FromHexStringReadsTheNumberWithoutLengthCheck) {
    const Color grey = rgb(0x33, 0x33, 0x33);
    EXPECT_EQ(UIColor::colorFromHexString("#333333"), grey);
    EXPECT_EQ(UIColor::colorFromString("333333"), grey);
    EXPECT_EQ(UIColor::colorFromHexString("00a3e0"), rgb(0, 0xa3, 0xe0));
    // Short text is not widened digit by digit: FFF is the number 0x000FFF, so red is 0, green
    // 0x0f and blue 0xff.
    EXPECT_EQ(UIColor::colorFromHexString("FFF"), rgb(0, 0x0f, 0xff));
    EXPECT_EQ(UIColor::colorFromHexString("#fff"), rgb(0, 0x0f, 0xff));
    EXPECT_EQ(UIColor::colorFromHexString("#1ff0000"), rgb(0xff, 0, 0)); // only the low 24 bits
    // With no digits the number is 0, hence black here, not the red fallback.
    EXPECT_EQ(UIColor::colorFromHexString(""), rgb(0, 0, 0));
    EXPECT_EQ(UIColor::colorFromHexString("blue"), rgb(0, 0, 0x0b)); // reads "B", then stops
    EXPECT_EQ(UIColor::colorFromHexString("#zz"), rgb(0, 0, 0));
}
