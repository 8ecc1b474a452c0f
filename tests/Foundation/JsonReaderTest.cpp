/*
 * Checks which JSON texts the reader takes, what tree it builds and what error trace it leaves on
 * refusal, then does the same for the writer and for the facade that both reads and writes. The
 * reader hands back scalars as strings, so expected trees spell numbers, booleans and null in
 * quotes. KVTJSONValue shows only a tree or nil; where the reason matters, a parser object is kept
 * and its trace read after the call. The last test lowers a limit in the shared configuration and
 * puts the old value back when done.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/KVTJSON.h"
#include "Foundation/URLConnection.h"
#include "Foundation/XMLReader.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/ValueJson.h"

using platform::Value;

namespace {

using Trace = std::vector<std::pair<unsigned, std::string>>;

// Keeps only code and description, so an expected trace can be written as a literal and compared
// whole, order and length included. The domain and the underlying error are dropped here;
// EachErrorCarriesThePreviousOneAsUnderlying looks at those. Taking the base class lets parser,
// writer and facade share it.
Trace traceOf(const KVTJsonBase& base) {
    Trace out;
    for (const auto& e : base.errorTrace()) out.emplace_back(e.code, e.description);
    return out;
}

// Writes all openers, then all closers: nested(3, "[", "]") gives [[[]]], so levels is the exact
// depth.
std::string nested(int levels, const char* open, const char* close) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    for (int i = 0; i < levels; ++i) s += close;
    return s;
}

// n levels of objects, the innermost empty.
std::string nestedObjects(int levels) {
    std::string s;
    // Starts at 1 because the {} added next is itself a level: for 3 levels the loop runs twice
    // and the text is {"k":{"k":{}}}.
    for (int i = 1; i < levels; ++i) s += "{\"k\":";
    s += "{}";
    // Needs levels to be at least 1: the count is unsigned, so a negative one would turn into a
    // huge length.
    s.append(levels - 1, '}');
    return s;
}

} // namespace

TEST(JsonReaderTest, AcceptedTextsGiveStringScalarTrees) {
    struct Case {
        std::string json;
        Value expected;
    };
    const std::vector<Case> cases = {
        {R"({"gone":null})", Value::dictionary({{"gone", "null"}})},
        {"[true,false,null]", Value::array({"true", "false", "null"})},
        {"[-0.50E+3, 1.0, 0, -0, 1e5, 2E-07, 123456789012345678901234567890.5]",
         Value::array({"-0.50E+3", "1.0", "0", "-0", "1e5", "2E-07", "123456789012345678901234567890.5"})},
        // Digit runs shorter and longer than eight, ending on every kind of byte.
        {"[12345678,123456789 ,1234567890123456.12345678e-123456789,-7]",
         Value::array({"12345678", "123456789", "1234567890123456.12345678e-123456789", "-7"})},
        {R"({"Id":1})", Value::dictionary({{"Id", "1"}})},
        {R"({"a":"first","b":"x","a":"last"})", Value::dictionary({{"a", "last"}, {"b", "x"}})},
        {R"(["\"\\\/\b\f\n\r\t"])", Value::array({"\"\\/\b\f\n\r\t"})},
        {R"(["\u00e9\u20AC", "\ud83d\ude00", "\uD834\uDD1E"])",
         Value::array({"\xC3\xA9\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF0\x9D\x84\x9E"})},
        {R"(["caf\u00e9 au lait", "plain run then \n escape"])",
         Value::array({"caf\xC3\xA9 au lait", "plain run then \n escape"})},
        {R"(["\u0000"])", Value::array({std::string(1, '\0')})},
        {"\xE6\x97\xA5[\"\xE6\x97\xA5\xE6\x9C\xAC\"]", Value()},  // non-ASCII outside a string
        {"[\"\xE6\x97\xA5\xE6\x9C\xAC\"]", Value::array({"\xE6\x97\xA5\xE6\x9C\xAC"})},
        {" \t\r\n\v\f{ } \n", Value::dictionary()},
        {"[]", Value::array()},
        {R"({"a":{"b":[{"c":"d"},[]]}})",
         Value::dictionary({{"a", Value::dictionary({{"b", Value::array({Value::dictionary({{"c", "d"}}), Value::array()})}})}})},
        // Items need no comma between them: kept lenient, as answers have always been read.
        {R"([1 "two" true])", Value::array({"1", "two", "true"})},
    };
    for (const auto& c : cases) {
        // Names the JSON text in any failure below, as the rows share the same check.
        SCOPED_TRACE(c.json);
        Value got = KVTJSONValue(c.json);
        EXPECT_TRUE(got.equals(c.expected)) << got.description();
    }
}

// Answers may rely on these: no comma is needed between array items, and a
// form feed is white space. A faster reader must keep accepting them.
TEST(JsonReaderTest, KeepsTheLenientArraysAnswersMayRelyOn) {
    const std::pair<std::string, Value> cases[] = {
        {"[1 true]", Value::array({"1", "true"})},
        {"[3[4]]", Value::array({"3", Value::array({"4"})})},
        {"[\f]", Value::array()},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        // A parser object is used here instead of KVTJSONValue so that the trace can be seen to
        // stay empty: the missing comma is accepted outright, not reported and then forgiven. The
        // leniency ends there, since [1,,2] and [1,] are refused in
        // RejectedTextsLeaveTheirErrorTrace.
        KVTJsonParser parser;
        Value got = parser.objectWithString(json);
        EXPECT_TRUE(got.equals(expected)) << got.description();
        EXPECT_TRUE(parser.errorTrace().empty());
    }
}

TEST(JsonReaderTest, LargeObjectsKeepOrderAndTheLastOfARepeatedName) {
    std::string json = "{";
    // Leaves a comma after each member, including key99, so the members appended next must follow
    // directly.
    for (int i = 0; i < 100; ++i) json += "\"key" + std::to_string(i) + "\":\"" + std::to_string(i) + "\",";
    json += "\"key7\":\"again\",\"a-very-long-member-name-with-a-shared-prefix-1\":\"x\","
            "\"a-very-long-member-name-with-a-shared-prefix-2\":\"y\"}";
    Value got = KVTJSONValue(json);
    ASSERT_TRUE(got.isDictionary());
    // 100 numbered members, the repeated key7 and two long names make 103 members but 102 distinct
    // names.
    EXPECT_EQ(got.count(), 102u);
    EXPECT_EQ(got.objectForKey("key7").asString(), "again");
    EXPECT_EQ(got.objectForKey("key99").asString(), "99");
    // The repeat replaces the value but not the position: key7 stays at index 7, where it was
    // first seen, while its value is the later "again".
    EXPECT_EQ(got.asDictionary().entries()[7].first, "key7");
    // The two long names differ only in their last character, so a lookup that compared just a
    // prefix or the length would return "x" here.
    EXPECT_EQ(got.objectForKey("a-very-long-member-name-with-a-shared-prefix-2").asString(), "y");
}

TEST(JsonReaderTest, RejectedTextsLeaveTheirErrorTrace) {
    struct Case {
        std::string json;
        Trace trace;
    };
    const std::string arr = "Expected value while parsing array";
    // Each trace starts with the innermost error, and every enclosing step that fails because of
    // it adds its own: [tru] first reports the bad literal, then the array that expected a value.
    // Input ending right after a bracket gives one error, while "[ " gives two, because the search
    // for a value has already begun. A string cut short can report '0x0', the character seen at
    // the end of the text. The row with an explicit length of 4 keeps its NUL, which counts as
    // garbage after the array.
    const std::vector<Case> cases = {
        {"", {{11, "Unexpected end of string"}}},
        {"  ", {{11, "Unexpected end of string"}}},
        {"\"text\"", {{4, "Valid fragment, but not JSON"}}},
        {"123456", {{4, "Valid fragment, but not JSON"}}},
        {"[012]", {{2, "Leading 0 disallowed in number"}, {3, arr}}},
        {"[-x]", {{2, "No digits after initial minus"}, {3, arr}}},
        {"[-]", {{2, "No digits after initial minus"}, {3, arr}}},
        {"[1.]", {{2, "No digits after decimal point"}, {3, arr}}},
        {"[1e+]", {{2, "No digits after exponent"}, {3, arr}}},
        {"[+1]", {{2, "Leading + disallowed in number"}, {3, arr}}},
        {"[tru]", {{3, "Expected 'true'"}, {3, arr}}},
        {"[fals]", {{3, "Expected 'false'"}, {3, arr}}},
        {"[nul", {{3, "Expected 'null'"}, {3, arr}}},
        {"[x]", {{3, "Unrecognised leading character"}, {3, arr}}},
        {"[1,,2]", {{3, "Unrecognised leading character"}, {3, arr}}},
        {"[1,]", {{9, "Trailing comma disallowed in array"}}},
        {"[1 , \n]", {{9, "Trailing comma disallowed in array"}}},
        {R"({"a":1,})", {{9, "Trailing comma disallowed in object"}}},
        {"[1] x", {{10, "Garbage after JSON"}}},
        {"{}{}", {{10, "Garbage after JSON"}}},
        {std::string("[1]\0", 4), {{10, "Garbage after JSON"}}},
        {"[", {{11, "End of input while parsing array"}}},
        {"[1", {{11, "End of input while parsing array"}}},
        {"[ ", {{11, "Unexpected end of string"}, {3, arr}}},
        {"{", {{11, "End of input while parsing object"}}},
        {R"({"a":1)", {{11, "End of input while parsing object"}}},
        {"{ ", {{3, "Object key string expected"}}},
        {"{1:2}", {{3, "Object key string expected"}}},
        {R"({"a" 1})", {{3, "Expected ':' separating key and value"}}},
        {R"({"a":})", {{3, "Unrecognised leading character"}, {3, "Object value expected for key: a"}}},
        {R"({"a)", {{5, "Unescaped control character '0x0'"}, {3, "Object key string expected"}}},
        {"[\"a\tb\"]", {{5, "Unescaped control character '0x9'"}, {3, arr}}},
        {"[\"abc", {{5, "Unescaped control character '0x0'"}, {3, arr}}},
        {"[\"a\\n", {{11, "Unexpected EOF while parsing string"}, {3, arr}}},
        {"[\"a\\", {{8, "Illegal escape sequence '0x0'"}, {3, arr}}},
        {R"(["\x"])", {{8, "Illegal escape sequence '0x78'"}, {3, arr}}},
        {R"(["\u12"])",
         {{6, "Missing hex digit in quad"}, {6, "Missing hex quad"}, {6, "Broken unicode character"}, {3, arr}}},
        {R"(["\ud800"])",
         {{6, "Missing low character in surrogate pair"}, {6, "Broken unicode character"}, {3, arr}}},
        {R"(["\ud800x"])",
         {{6, "Missing low character in surrogate pair"}, {6, "Broken unicode character"}, {3, arr}}},
        {R"(["\ud800\u0041"])", {{6, "Invalid low surrogate char"}, {6, "Broken unicode character"}, {3, arr}}},
        {R"(["\ud800\ud800"])", {{6, "Invalid low surrogate char"}, {6, "Broken unicode character"}, {3, arr}}},
        {R"(["\ud800\u00"])",
         {{6, "Missing hex digit in quad"},
          {6, "Missing low character in surrogate pair"},
          {6, "Broken unicode character"},
          {3, arr}}},
        {R"(["\udc00"])", {{6, "Invalid high character in surrogate pair"}, {6, "Broken unicode character"}, {3, arr}}},
        // Bytes that are not UTF-8 are no text at all.
        {"[\"\xFF\"]", {{12, "Input was 'nil'"}}},
        {"[\"\xC0\xAF\"]", {{12, "Input was 'nil'"}}},
        {"[\"\xED\xA0\x80\"]", {{12, "Input was 'nil'"}}},
        {"[\"\xE6\x97\"]", {{12, "Input was 'nil'"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A new parser for each row, so a trace can hold only what this text caused.
        KVTJsonParser parser;
        EXPECT_TRUE(parser.objectWithString(c.json).isNil());
        EXPECT_EQ(traceOf(parser), c.trace);
        // The convenience function must refuse the same texts, though it gives no reason to its
        // caller.
        EXPECT_TRUE(KVTJSONValue(c.json).isNil());
    }
}

TEST(JsonReaderTest, NestingLimitIs512Levels) {
    // The limit is inclusive: 512 levels pass and 513 fail, for arrays and objects alike.
    EXPECT_TRUE(KVTJSONValue(nested(512, "[", "]")).isArray());
    EXPECT_TRUE(KVTJSONValue(nestedObjects(512)).isDictionary());
    // Arrays and objects draw on one depth count: one array around 511 objects makes 512 levels,
    // still allowed. With 512 objects inside, as in the last check, it is 513 and refused.
    EXPECT_TRUE(KVTJSONValue("[" + nestedObjects(511) + "]").isArray());

    KVTJsonParser parser;
    EXPECT_TRUE(parser.objectWithString(nested(513, "[", "]")).isNil());
    // One error comes from the level that went too deep, and one from each of the 512 arrays
    // around it as the failure passes outwards: 1 + 512 = 513.
    ASSERT_EQ(parser.errorTrace().size(), 513u);
    EXPECT_EQ(parser.errorTrace().front().code, 7u);
    EXPECT_EQ(parser.errorTrace().front().description, "Nested too deep");
    EXPECT_TRUE(KVTJSONValue(nestedObjects(513)).isNil());
    EXPECT_TRUE(KVTJSONValue("[" + nestedObjects(512) + "]").isNil());
}

TEST(JsonReaderTest, EachErrorCarriesThePreviousOneAsUnderlying) {
    KVTJsonParser parser;
    EXPECT_TRUE(parser.objectWithString("[tru]").isNil());
    const auto& trace = parser.errorTrace();
    ASSERT_EQ(trace.size(), 2u);
    // The chain runs backwards through the trace: the first error has nothing beneath it, and the
    // second points to the first. These checks come before the parser is used again, as the next
    // call clears the trace.
    EXPECT_EQ(trace[0].underlying, nullptr);
    ASSERT_NE(trace[1].underlying, nullptr);
    EXPECT_EQ(trace[1].underlying->description, "Expected 'true'");
    EXPECT_EQ(trace[1].domain, KVTJsonErrorDomain);
    // The next call starts a fresh trace.
    EXPECT_TRUE(parser.objectWithString("[]").isArray());
    EXPECT_TRUE(parser.errorTrace().empty());
    // An absent text is told apart from an empty one: nullopt gives code 12, as bytes that are not
    // UTF-8 do, while "" gives code 11.
    EXPECT_TRUE(parser.objectWithString(std::nullopt).isNil());
    EXPECT_EQ(traceOf(parser), (Trace{{12, "Input was 'nil'"}}));
}

TEST(JsonReaderTest, FragmentsReadScalars) {
    // The fragment calls accept a bare scalar at the top level, which objectWithString refuses
    // with code 4. White space around it is skipped and is not part of the result.
    KVTJsonParser parser;
    EXPECT_EQ(parser.fragmentWithString(" -12.5e3 ").asString(), "-12.5e3");
    EXPECT_EQ(parser.fragmentWithString("123456789012.3456789").asString(), "123456789012.3456789");
    EXPECT_EQ(parser.fragmentWithString("null").asString(), "null");
    EXPECT_EQ(parser.fragmentWithString(R"("a\u0062c")").asString(), "abc");

    // Set up before both calls, so the single captured line also shows that the successful one
    // logged nothing.
    platform::ConsoleCapture console;
    EXPECT_EQ(JSONFragmentValue("true").asString(), "true");
    EXPECT_TRUE(JSONFragmentValue("true x").isNil());
    ASSERT_EQ(console.lines().size(), 1u);
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix.
    EXPECT_EQ(console.lines()[0].rfind("-JSONFragmentValue failed. Error trace is: (", 0), 0u);
    EXPECT_EQ(console.countContaining("Code=10 \"Garbage after JSON\""), 1u);
}

TEST(JsonReaderTest, HostileInputFailsQuietly) {
    // Far deeper than any limit, with the limit switched off too.
    std::string deep(200000, '[');
    EXPECT_TRUE(KVTJSONValue(deep).isNil());
    KVTJSON json;
    // Zero switches the depth limit off: 2000 levels, far past the default 512, now parse. The
    // 200000 balanced levels that follow must still be refused, so turning the limit off does not
    // permit unbounded nesting.
    json.setMaxDepth(0);
    EXPECT_TRUE(json.objectWithString(nested(2000, "[", "]")).isArray());
    EXPECT_TRUE(json.objectWithString(deep + std::string(200000, ']')).isNil());

    // 1 << 20 is 1048576 digits, and the same number of characters must come back, so no
    // fixed-size number buffer may cut them.
    std::string hugeNumber = "[" + std::string(1 << 20, '9') + "]";
    EXPECT_EQ(KVTJSONValue(hugeNumber).objectAtIndex(0).asString().size(), std::size_t(1) << 20);

    // Every truncation of a document with all kinds of values fails cleanly.
    const std::string doc = R"({"a":[1,-2.5e+3,true,false,null,"x\u00e9\ud83d\ude00\n",{"b":{}}],"c":"d"})";
    // Guards the loop below: if the whole document were refused, every shorter piece would fail
    // too and prove nothing. The final brace is the last byte, so each prefix from 0 to size - 1
    // lacks it.
    ASSERT_TRUE(KVTJSONValue(doc).isDictionary());
    for (std::size_t n = 0; n < doc.size(); ++n) EXPECT_TRUE(KVTJSONValue(doc.substr(0, n)).isNil()) << n;
}

TEST(JsonWriterTest, WritesValuesAndEscapesStrings) {
    KVTJsonWriter writer;
    // These values are made in code and keep their types, so 1, 2.5 and true are written without
    // quotes, unlike scalars that came from the reader. Member b stands before a to show that
    // insertion order is kept while sorting is off.
    Value tree = Value::dictionary({{"b", Value::array({1, 2.5, true, false, Value::null(), "x"})},
                                    {"a", "q\"b\\s/\b\t\n\f\r\x01\x1f \xC3\xA9"}});
    EXPECT_EQ(writer.stringWithObject(tree),
              R"({"b":[1,2.5,true,false,null,"x"],"a":"q\"b\\s/\b\t\n\f\r\u0001\u001f é"})");
    EXPECT_EQ(writer.stringWithFragment(Value("plain")), "\"plain\"");

    writer.setHumanReadable(true);
    writer.setSortKeys(true);
    EXPECT_EQ(writer.stringWithObject(Value::dictionary({{"b", Value::array({1, Value::array({2})})}, {"a", Value::array()}})),
              "{\n  \"a\" : [],\n  \"b\" : [\n    1,\n    [\n      2\n    ]\n  ]\n}");

    // What the reader builds, the writer writes back to the same tree.
    const std::string json = R"({"x":["1","a\"b"],"y":{"z":"null"}})";
    // A second writer is needed because the first one now indents and sorts.
    KVTJsonWriter plain;
    EXPECT_EQ(plain.stringWithObject(KVTJSONValue(json)), json);
}

TEST(JsonWriterTest, UnsupportedValuesLeaveTheirErrorTrace) {
    KVTJsonWriter writer;
    EXPECT_FALSE(writer.stringWithObject(Value("scalar")).has_value());
    EXPECT_EQ(traceOf(writer), (Trace{{4, "Not valid type for JSON"}}));

    EXPECT_FALSE(writer.stringWithObject(Value::dictionary({{"k", Value::data({1, 2})}})).has_value());
    // As with the reader, the cause comes first and the member that holds it second, so the key
    // can be found from the last entry.
    EXPECT_EQ(traceOf(writer),
              (Trace{{1, "JSON serialisation not supported for Data"}, {1, "Unsupported value for key k in object"}}));
    // JSON has no spelling for NaN, so the writer refuses the whole tree.
    EXPECT_FALSE(writer.stringWithObject(Value::array({std::nan("")})).has_value());

    platform::ConsoleCapture console;
    EXPECT_FALSE(JSONRepresentation(Value("x")).has_value());
    EXPECT_EQ(JSONFragment(Value("x")), "\"x\"");
    EXPECT_EQ(console.countContaining("-JSONRepresentation failed. Error trace is: "), 1u);
}

TEST(JsonFacadeTest, ForwardsAndKeepsTheInnerTrace) {
    KVTJSON json;
    EXPECT_EQ(json.maxDepth(), 512u);
    KVTJsonError error;
    // The error argument receives the failure directly, and the facade's own trace must hold it
    // too, although the parsing is done by an inner object.
    EXPECT_TRUE(json.objectWithString("[1,]", &error).isNil());
    EXPECT_EQ(error.code, 9u);
    EXPECT_EQ(traceOf(json), (Trace{{9, "Trailing comma disallowed in array"}}));

    // The flag decides whether a bare scalar is allowed: the same text is refused with false and
    // read with true.
    EXPECT_TRUE(json.objectWithString("\"s\"", false, &error).isNil());
    EXPECT_EQ(error.description, "Valid fragment, but not JSON");
    EXPECT_EQ(json.objectWithString("\"s\"", true, &error).asString(), "s");
    EXPECT_EQ(json.fragmentWithString("7", nullptr).asString(), "7");

    // One setting governs both directions: [[]] has two levels and passes, while three levels are
    // refused on reading and on writing.
    json.setMaxDepth(2);
    EXPECT_TRUE(json.objectWithString("[[]]").isArray());
    EXPECT_TRUE(json.objectWithString("[[[]]]").isNil());
    EXPECT_FALSE(json.stringWithObject(Value::array({Value::array({Value::array()})}), &error).has_value());
    EXPECT_EQ(error.description, "Nested too deep");
    EXPECT_EQ(json.stringWithObject(Value::array({Value::array()})), "[[]]");
    EXPECT_EQ(json.stringWithFragment(Value(3), nullptr), "3");
}

TEST(JsonReaderTest, ReadersRefuseDocumentsPastTheElementBudget) {
    auto& config = platform::Configuration::shared();
    // Saved because the configuration is shared; the last line of the test restores it.
    const Value saved = config.value("limits.readerElements");
    // Has to run before the limit is lowered, as it checks the configured value.
    EXPECT_GE(config.readerElementLimit(), 1000000u) << "far above any real answer";
    config.set("limits.readerElements", Value(1000LL));

    // Gives n zeros, so zeros(3) is [0,0,0]. The first is written outside the loop and needs no
    // comma.
    auto zeros = [](std::size_t n) {
        std::string s = "[0";
        for (std::size_t i = 1; i < n; ++i) s += ",0";
        return s + "]";
    };
    auto elements = [](std::size_t n) {
        std::string s = "<r>";
        for (std::size_t i = 0; i < n; ++i) s += "<e/>";
        return s + "</r>";
    };
    // The array itself is one value, the root element one element.
    KVTJSON json;
    // 999 zeros and the array make 1000 values, just within the limit; 1000 zeros make 1001 and
    // are refused. The XML checks below count alike, with the root added to the e elements.
    EXPECT_EQ(json.objectWithString(zeros(999)).count(), 999u);
    EXPECT_TRUE(json.objectWithString(zeros(1000)).isNil());
    ASSERT_FALSE(json.errorTrace().empty());
    EXPECT_EQ(json.errorTrace().front().code, 13u);
    EXPECT_EQ(json.errorTrace().front().description, "Too many elements");
    EXPECT_FALSE(platform::parseJson(zeros(999)).is_discarded());
    EXPECT_TRUE(platform::parseJson(zeros(1001)).is_discarded());
    EXPECT_TRUE(XMLReader::dictionaryForXMLString(elements(999)).isDictionary());
    EXPECT_TRUE(XMLReader::dictionaryForXMLString(elements(1000)).isNil());
    // An answer past the budget is no tree: the GET client hands it over as raw bytes.
    const std::string big = zeros(5000);
    EXPECT_TRUE(URLConnection::getDictionary(platform::Bytes(big.begin(), big.end())).objectForKey("data").isData());

    config.set("limits.readerElements", saved);
}
