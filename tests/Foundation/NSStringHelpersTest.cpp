/*
 * Checks the MD5 helper against known digests, and the substring and case-insensitive comparison
 * helpers at their edge cases.
 */
#include <gtest/gtest.h>

#include "Foundation/NSString+Helpers.h"

TEST(NSStringHelpersTest, MD5IsTheRfc1321DigestInLowerCaseHex) {
    struct Case {
        std::string text;
        const char* digest;
    };
    // The sample of 80 digits is longer than MD5's 64-byte block, so it needs more than one round
    // of block processing.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string("abc\0def", 7), "900150983cd24fb0d6963f7d28e17f72"}, // stops at the NUL
    };
    for (const auto& c : cases) EXPECT_EQ(MD5(c.text), c.digest) << c.text;
}

TEST(NSStringHelpersTest, ContainsAndCaseInsensitiveEquality) {
    // The search respects case, and an empty needle is not found even in an empty text, whereas
    // std::string::find would match it at 0.
    EXPECT_TRUE(myContainsString("default_Sort", "Sort"));
    EXPECT_FALSE(myContainsString("default_Sort", "sort"));
    EXPECT_FALSE(myContainsString("abc", ""));
    EXPECT_FALSE(myContainsString("", ""));

    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Comparison goes beyond ASCII: É equals é, and ß equals SS, so equal texts may differ in
    // length.
    const Case cases[] = {
        {"ProductList", "productlist", true}, {"DefaultGrid", "DEFAULTGRID", true},
        {"\u00c9clair", "\u00e9CLAIR", true}, {"Stra\u00dfe", "STRASSE", true},
        {"Product", "Products", false},       {"", "", true},
        {"a", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isEqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}
