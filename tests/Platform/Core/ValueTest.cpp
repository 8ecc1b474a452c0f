/*
 * Checks how platform::Value prints, converts, looks up, copies and compares what it holds.
 * Conversions are driven by tables of inputs and expected readings, and the number reader is also
 * compared bit by bit with strtod on generated texts. The later tests build collections, change
 * them through one handle and read the effect through another, which shows where storage is
 * shared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"

using platform::Value;

TEST(Value, DescriptionFormatsLikeTheOriginal) {
    struct Case {
        Value value;
        const char* text;
    } cases[] = {
        {Value(), "(null)"},
        {Value(true), "1"},
        {Value(false), "0"},
        {Value(42), "42"},
        {Value(-7), "-7"},
        {Value(1.5), "1.5"},
        {Value(3.0), "3"},
        {Value("plain text"), "plain text"},
        {Value::null(), "<null>"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.description(), c.text) << c.text;
    // Text with a space is quoted inside a collection but stands bare at the top level: "b c"
    // gains quotes here, while "plain text" above has none.
    EXPECT_EQ(Value::array({"a", "b c"}).description(), "(\n    a,\n    \"b c\"\n)");
    EXPECT_EQ(Value::dictionary({{"k", 1}}).description(), "{\n    k = 1;\n}");
}

// The readings of a text are independent, so one cannot be derived from another. "1e3" is 1 as an
// integer, which stops at the e, but 1000.0 as a double; "true" is true yet reads 0 both ways;
// "-.5x" is false although its double is -0.5. Integers beyond the 64-bit range stop at its nearer
// end.
TEST(Value, ReadingsOfStringsAndNumbers) {
    struct Case {
        Value value;
        bool b;
        std::int64_t i;
        double d;
    } cases[] = {
        {Value("1"), true, 1, 1.0},
        {Value("0"), false, 0, 0.0},
        {Value("true"), true, 0, 0.0},
        {Value("false"), false, 0, 0.0},
        {Value("null"), false, 0, 0.0},
        {Value("YES"), true, 0, 0.0},
        {Value("  12abc"), true, 12, 12.0},
        {Value("-3.75"), true, -3, -3.75},
        {Value("007"), true, 7, 7.0},
        {Value("000"), false, 0, 0.0},
        {Value("1e3"), true, 1, 1000.0},
        {Value("99999999999999999999999"), true, INT64_MAX, 1e23},
        {Value(""), false, 0, 0.0},
        {Value("+5"), true, 5, 5.0},
        {Value("+-1"), false, 0, 0.0},
        {Value("-.5x"), false, 0, -0.5},
        {Value("."), false, 0, 0.0},
        {Value("1e+"), true, 1, 1.0},
        {Value(" \t\n-2.5E-1z"), true, -2, -0.25},
        {Value("inf"), false, 0, 0.0},
        {Value("nan"), false, 0, 0.0},
        {Value("0x1A"), false, 0, 0.0},
        {Value("1e999"), true, 1, HUGE_VAL},
        {Value("-1e999"), true, -1, -HUGE_VAL},
        {Value("1e-999"), true, 1, 0.0},
        {Value("-9223372036854775808"), true, INT64_MIN, -9223372036854775808.0},
        {Value("-99999999999999999999"), true, INT64_MIN, -1e20},
        {Value(2), true, 2, 2.0},
        {Value(0.4), true, 0, 0.4},
        {Value(1e30), true, INT64_MAX, 1e30},
        {Value(true), true, 1, 1.0},
        {Value(), false, 0, 0.0},
        {Value::null(), false, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.description());
        EXPECT_EQ(c.value.boolValue(), c.b);
        EXPECT_EQ(c.value.integerValue(), c.i);
        EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.d);
    }
    // 99999999999 fits in 64 bits but not in 32, so intValue stops at 2147483647 instead of
    // keeping the low bits.
    EXPECT_EQ(Value("99999999999").intValue(), INT32_MAX);
    EXPECT_EQ(Value(std::nan("")).integerValue(), 0);
}

// Numbers are converted on a quick path where that is exact: every reading
// must still be the nearest double, as strtod gives it.
TEST(Value, NumberTextsReadAsTheNearestDouble) {
    std::vector<std::string> texts = {"9007199254740993", "9007199254740992.5", "0.1", "-65.613616999999977",
                                      "1e23", "0.30000000000000004", "1234567890123456789", "4.35e-27", "4.35e+27",
                                      "2.2250738585072011e-308", "1.7976931348623157e308", "-0", "0.000e5"};
    // A fixed seed gives the same texts on each run, so a failure can be repeated. It must not be
    // zero: the shifts and xors below would then yield zero forever.
    std::uint64_t x = 88172645463325252ull;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int i = 0; i < 50000; ++i) {
        std::string t = next() & 1 ? "-" : "";
        // The point goes in after that many digits: length 5 and point 2 give dd.ddd. A point of 0
        // or of the full length writes none, so whole numbers come up too.
        std::size_t length = 1 + next() % 20, point = next() % (length + 1);
        for (std::size_t k = 0; k < length; ++k) {
            if (k == point && k) t += '.';
            t += static_cast<char>('0' + next() % 10);
        }
        if (next() % 3 == 0) t += "e" + std::to_string(static_cast<int>(next() % 61) - 30);
        texts.push_back(t);
    }
    int differing = 0;
    for (const auto& t : texts) {
        double got = platform::leadingDouble(t), expected = std::strtod(t.c_str(), nullptr);
        // Comparing bytes tells -0 from 0, which == would call equal. The count rises on each
        // mismatch, but only the first four are printed.
        if (std::memcmp(&got, &expected, sizeof got) != 0 && ++differing < 5)
            ADD_FAILURE() << t << " reads " << got << ", not " << expected;
    }
    EXPECT_EQ(differing, 0);
}

TEST(Value, NullCountsAsAbsentOnlyThroughObjectOrNil) {
    Value d = Value::dictionary({{"a", Value::null()}, {"b", "x"}});
    EXPECT_TRUE(d.objectForKey("a").isNull());
    EXPECT_TRUE(d.objectOrNilForKey("a").isNil());
    EXPECT_EQ(d.objectOrNilForKey("b").asString(), "x");
    EXPECT_TRUE(d.objectForKey("missing").isNil());
    EXPECT_TRUE(Value("text").objectForKey("a").isNil());
}

TEST(Value, CollectionsAreSharedUntilDeepCopied) {
    Value inner = Value::array({1, 2});
    Value outer = Value::dictionary({{"list", inner}});
    Value alias = outer;
    Value copy = outer.deepCopy();
    // Both changes come after the deep copy is made. The alias and outer share storage and see
    // them; the copy keeps a list of two, so nested collections are duplicated as well.
    inner.addObject(3);
    alias.setObject("new", "v");
    EXPECT_EQ(outer.objectForKey("list").count(), 3u);
    EXPECT_EQ(outer.objectForKey("new").asString(), "v");
    EXPECT_EQ(copy.objectForKey("list").count(), 2u);
    EXPECT_TRUE(copy.objectForKey("new").isNil());
    EXPECT_FALSE(copy == outer);
}

TEST(Value, LargeDictionariesKeepOrderAndFindEveryKey) {
    platform::Dictionary d;
    for (int i = 0; i < 200; ++i) d.set("k" + std::to_string(i), i);
    d.set("k5", "replaced");
    EXPECT_TRUE(d.remove("k0"));
    Value v(std::move(d));
    // 200 keys less k0 leave 199: setting k5 again replaced its value and added no entry.
    EXPECT_EQ(v.count(), 199u);
    EXPECT_EQ(v.asDictionary().entries().front().first, "k1");
    EXPECT_EQ(v.objectForKey("k5").asString(), "replaced");
    for (int i = 1; i < 200; i += 17) EXPECT_FALSE(v.objectForKey("k" + std::to_string(i)).isNil()) << i;
    EXPECT_TRUE(v.objectForKey("k0").isNil());
}

TEST(Value, NumbersCompareAcrossKinds) {
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_EQ(Value(true), Value(1));
    EXPECT_FALSE(Value("1") == Value(1));
    EXPECT_EQ(*Value(12).stringValue(), "12");
    EXPECT_FALSE(Value::array().stringValue().has_value());
}
