/*
 * Checks the path from an edit in a password field to the meter: the edit is applied to the text,
 * the text is rated from 0 to 4, and the level picks a caption and bar colours. The meter test
 * replaces the estimator to force each level, while the last test rates with the library itself.
 */
#include <gtest/gtest.h>

#include "Features/Account/KVTScreenKit.h"
#include "Features/Account/PasswordStrength.h"

namespace {

class PasswordStrengthTest : public ::testing::Test {
protected:
    // The estimator is static and outlives the test, so a lambda left in place would refer to dead
    // locals and would also rate the passwords of later tests.
    void TearDown() override { PasswordStrengthEstimator::setEstimator(nullptr); }
};

TEST_F(PasswordStrengthTest, LevelsGiveCaptionAndBars) {
    using namespace KVTColors;
    const auto gray = kvtBackgroundGray(), weak = kvtPasswordStrengthWeak(), medium = kvtPasswordStrengthMedium(),
               strong = kvtPasswordStrengthStrong();
    // Five levels fold into three looks: 0 and 1 light one bar, 2 lights two, 3 and 4 light three.
    // Unlit bars are set to gray explicitly, so a lower rating can undo a higher one.
    struct Case {
        int level;
        const char* caption;
        platform::Color bars[3];
    } cases[] = {
        {0, "Password Strength: Weak", {weak, gray, gray}},
        {1, "Password Strength: Weak", {weak, gray, gray}},
        {2, "Password Strength: Medium", {medium, medium, gray}},
        {3, "Password Strength: Strong", {strong, strong, strong}},
        {4, "Password Strength: Strong", {strong, strong, strong}},
    };
    auto label = std::make_shared<platform::Label>();
    std::shared_ptr<platform::View> bars[3] = {std::make_shared<platform::View>(), std::make_shared<platform::View>(),
                                               std::make_shared<platform::View>()};
    PasswordStrengthMeter meter{label, bars[0], bars[1], bars[2]};
    for (const auto& c : cases) {
        std::string rated;
        PasswordStrengthEstimator::setEstimator([&](const std::string& text) {
            rated = text;
            return c.level;
        });
        meter.update("pw");
        EXPECT_EQ(rated, "pw");
        EXPECT_EQ(label->text(), c.caption) << c.level;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(bars[i]->backgroundColor(), c.bars[i]) << c.level << " bar " << i;
    }
}

TEST_F(PasswordStrengthTest, EditsAreAppliedBeforeRating) {
    EXPECT_EQ(textAfterEdit("ab", 2, 0, "c"), "abc");
    EXPECT_EQ(textAfterEdit("abc", 2, 1, ""), "ab");
    EXPECT_EQ(textAfterEdit("abc", 0, 3, "xyz"), "xyz");
    // Position 10 is pulled back to the end, 3, where nothing is left to remove, so "d" is
    // appended.
    EXPECT_EQ(textAfterEdit("abc", 10, 5, "d"), "abcd") << "a range past the end is clamped";
}

TEST_F(PasswordStrengthTest, LibraryRatesCommonWordsLowAndLongRandomTextHigh) {
    EXPECT_LE(PasswordStrengthEstimator::libraryLevel(""), 0);
    EXPECT_LE(PasswordStrengthEstimator::libraryLevel("password"), 1);
    EXPECT_EQ(PasswordStrengthEstimator::libraryLevel("correct-Horse-battery-9-staple-Qx7!"), 4);
    // A very long text that ends in a byte invalid in UTF-8 must still give a level in range;
    // which one does not matter.
    int huge = PasswordStrengthEstimator::level(std::string(100000, 'x') + "\xff");
    EXPECT_GE(huge, 0);
    EXPECT_LE(huge, 4);
}

} // namespace
