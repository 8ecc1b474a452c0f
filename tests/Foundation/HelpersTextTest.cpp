/*
 * Checks the text helpers: decoding HTML character references, reducing search terms to ASCII,
 * filtering to letters and digits, recognising link types and URL schemes, and parsing hex. Most
 * tests run a table of inputs and expected outputs, and print the input when a row fails. The
 * helpers called here keep no state between rows, so rows can be added freely, but the link types
 * also depend on the current device. One test works on a Value tree instead, which the helper
 * changes in place.
 */
#include <gtest/gtest.h>

#include "Foundation/Helpers.h"
#include "Platform/Core/Device.h"
#include "support/TestSupport.h"

using platform::Value;

class HelpersTextTest : public kvttest::PlatformTest {};

TEST_F(HelpersTextTest, DecodesTheListedReferencesOneRowAfterAnother) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The decoder replaces one reference after another across the whole text, so its row order
    // shows in the results. "&amp;lt;" first becomes "&lt;", and the later row for that turns it
    // into "<". "&amp;quot;" stops at "&quot;" because that row has already run. "&amp;amp;" loses
    // only one level, as a replacement is not scanned again by its own row.
    const Case cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"5 &lt; 6 &gt; 4", "5 < 6 > 4"},
        {"Tom & Jerry", "Tom & Jerry"},        // no ";": untouched
        {"Tom &amp Jerry", "Tom &amp Jerry"},  // idem, even with a reference name
        {"a;b&", "a;b&"},                      // both present, nothing to decode
        {"&quot;Hi&quot;", "'Hi'"},            // an apostrophe, not a double quote
        {"&#34;Hi&#39;", "'Hi'"},
        {"&ldquo;Hi&rdquo;", "\"Hi\""},
        {"it&apos;s &ndash; &#45;", "it's - -"},
        {"Caf&eacute; Caf&#233;", "Caf\u00e9 Caf\u00e9"},
        {"&#xE9; &#0233; &hellip;", "&#xE9; &#0233; &hellip;"}, // only the listed forms
        {"a&nbsp;b&#160;c", "a b c"},
        {"soft&shy;hyphen&#173;", "soft hyphen "},
        {"KVT&trade; &#153;", "KVT\u2122 \u2122"},
        {"&iexcl;&not;&reg;&iquest;&times;&divide;", "\u00a1\u00ac\u00ae\u00bf\u00d7\u00f7"},
        {"&Agrave;&Ouml;&Oslash;&szlig;&ouml;&oslash;&yuml;", "\u00c0\u00d6\u00d8\u00df\u00f6\u00f8\u00ff"},
        {"&frac34;&THORN;&thorn;&ETH;&eth;&AElig;", "\u00be\u00de\u00fe\u00d0\u00f0\u00c6"},
        // An escaped ampersand is decoded again by the rows after it...
        {"&amp;lt; &amp;eacute;", "< \u00e9"},
        // ...but not by the rows before it.
        {"&amp;quot; &amp;#39;", "&quot; &#39;"},
        {"&amp;amp;", "&amp;"},
    };
    for (const auto& c : cases) EXPECT_EQ(Helpers::decodeSpecialCharacters(c.in), c.out) << c.in;

    // Every decimal reference from 161 to 255 gives its Latin-1 character.
    for (int code = 161; code <= 255; ++code) {
        std::string expected = code == 173 ? std::string(" ")
                                           : std::string{static_cast<char>(0xC0 | (code >> 6)),
                                                         static_cast<char>(0x80 | (code & 0x3F))};
        EXPECT_EQ(Helpers::decodeSpecialCharacters("&#" + std::to_string(code) + ";"), expected) << code;
    }
}

TEST_F(HelpersTextTest, SearchTermsAreReducedToAscii) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Cr\u00e8me Br\u00fbl\u00e9e: \u00d1and\u00fa", "Creme Brulee Nandu"},
        {"\u00c6sop", "sop"}, // letters without a fold disappear
        {"\u00c0\u00c1\u00c2\u00c3\u00c4\u00c5\u00c8\u00cc\u00d2\u00d8\u00d9\u00dd", "AAAAAAEIOOUY"},
        {"\u00e0\u00e5\u00eb\u00ef\u00f6\u00f8\u00fc\u00f1\u00fd\u00ff", "aaeioounyy"},
        {"\u00c7a \u00e7a \u00df \u00de\u00fe \u00d0\u00f0", "a a   "},
        {"e\u0301te\u0301", "ete"},            // decomposed accents fall off as marks
        {"a:b::c \u2122\U0001F600 \xff\xc3", "abc  "}, // symbols, emoji and broken bytes go
    };
    for (const auto& c : cases) EXPECT_EQ(Helpers::removeSpecialCharacters(c.in), c.out) << c.in;

    EXPECT_EQ(Helpers::stripSpecialCharsFrom("a\u00a9\u00aeb"), "ab");
    EXPECT_EQ(Helpers::stripSpecialCharsFrom("plain: text"), "plain: text");
}

TEST_F(HelpersTextTest, AlphaNumericKeepsLettersMarksAndDigitsOfAnyScript) {
    EXPECT_EQ(Helpers::returnAlphaNumeric("Hello, World! 123_x-y"), "HelloWorld123xy");
    EXPECT_EQ(Helpers::returnAlphaNumeric("Caf\u00e9 Cr\u00e8me"), "Caf\u00e9Cr\u00e8me");
    // The combining accent after the e is kept here, whereas removeSpecialCharacters drops it.
    // Without marks, decomposed text would lose its accents.
    EXPECT_EQ(Helpers::returnAlphaNumeric("\u65e5\u672c \u0663\u0664 e\u0301"), "\u65e5\u672c\u0663\u0664e\u0301");
    EXPECT_EQ(Helpers::returnAlphaNumeric("\xff\xfe ok"), "ok");
}

TEST_F(HelpersTextTest, LinkTypesAndSchemes) {
    for (const char* type : {"Inbox", "Article", "DealsList", "FeaturePage", "InlineWebView", "Panel", "Product",
                             "ProductList", "ROAList", "Content", "Url", "Video", "WebView", "WebViewPopup", "Watch",
                             "ProgramGuide", "ShopTheShow", "ContentPage"})
        EXPECT_TRUE(Helpers::isLinkTypeSupported(type)) << type;
    // The match is exact: a different case or a trailing space is enough to refuse a type.
    for (const char* type : {"product", "Productlist", "", "Category", "Product "})
        EXPECT_FALSE(Helpers::isLinkTypeSupported(type)) << type;

    EXPECT_FALSE(Helpers::isLinkTypeSupported("ManageShowReminders")); // the tablet
    // The same name changes from refused to supported with the idiom, so the answer must not be
    // remembered across device changes.
    platform::Device::current().setIdiom(platform::Idiom::Phone);
    EXPECT_TRUE(Helpers::isLinkTypeSupported("ManageShowReminders"));

    EXPECT_TRUE(Helpers::URLContainsHttpScheme("http://kvt.test"));
    // No slashes are needed after the scheme, but the colon must follow "http" or "https" directly
    // and the case must match.
    EXPECT_TRUE(Helpers::URLContainsHttpScheme("https:x"));
    EXPECT_FALSE(Helpers::URLContainsHttpScheme("HTTP://kvt.test"));
    EXPECT_FALSE(Helpers::URLContainsHttpScheme("api/settings"));
    EXPECT_FALSE(Helpers::URLContainsHttpScheme("httpx://kvt.test"));
}

// Wrapping a lone dictionary in an array lets readers loop over one child just as over several.
// Values that are already arrays must stay as they are, or they would end up nested, and text is
// not wrapped.
TEST_F(HelpersTextTest, SingleChildElementBecomesOneElementArray) {
    Value show = Value::dictionary({{"Name", "Morning Show"}});
    Value twice = Value::array({Value::dictionary({{"Name", "A"}}), Value::dictionary({{"Name", "B"}})});
    Value tree = Value::dictionary({{"Show", show}, {"Item", twice}, {"Title", "text"}});

    Helpers::convertObjectForKey("Show", tree);
    Helpers::convertObjectForKey("Item", tree);
    Helpers::convertObjectForKey("Title", tree);
    Helpers::convertObjectForKey("Missing", tree);

    ASSERT_TRUE(tree.objectForKey("Show").isArray());
    EXPECT_EQ(tree.objectForKey("Show").count(), 1u);
    EXPECT_EQ(tree.objectForKey("Show").objectAtIndex(0), show);
    EXPECT_EQ(tree.objectForKey("Item"), twice);
    EXPECT_EQ(tree.objectForKey("Title"), Value("text"));
    // Asks for the key itself, since converting an absent key must not add an entry.
    EXPECT_FALSE(tree.asDictionary().contains("Missing"));
}

TEST_F(HelpersTextTest, SmallStringUtilities) {
    EXPECT_EQ(Helpers::trimLeadingWhiteSpaceFromString("   a b "), "a b ");
    // Only spaces are trimmed: the leading tab stops the trimming, so the space behind it stays
    // too.
    EXPECT_EQ(Helpers::trimLeadingWhiteSpaceFromString("\t a"), "\t a");
    // The text to search comes first, the part to find second, and case counts.
    EXPECT_TRUE(Helpers::doesStringA("shop the show", "the"));
    EXPECT_FALSE(Helpers::doesStringA("shop", "Shop"));

    struct Hex {
        const char* in;
        std::uint32_t out;
    };
    // Parsing skips a leading space, accepts "0x" and stops at the first character that is not a
    // hex digit, so " 10zz" gives 0x10 = 16. Input without digits gives 0, which callers cannot
    // tell from a real zero. Ten F's do not fit 32 bits and give the largest value instead of
    // wrapping.
    for (const Hex& h : {Hex{"ff", 255}, Hex{"0x1A", 26}, Hex{" 10zz", 16}, Hex{"zz", 0}, Hex{"", 0},
                         Hex{"FFFFFFFFFF", 0xFFFFFFFFu}})
        EXPECT_EQ(Helpers::hexString2int(h.in), h.out) << h.in;
}
