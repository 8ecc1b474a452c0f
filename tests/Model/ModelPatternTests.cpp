/*
 * Pins down the rules that models built on KVTModel share, using three small models declared here.
 * A static field table ties each key to a member and a kind of field, and reading, representing,
 * copying and archiving work from that table. The tests feed in hand-built values and check
 * conversion, absence, list handling, sharing between copies, archive round trips and the nesting
 * bound. An input that is no dictionary and a dictionary that lacks the keys give different
 * results, and many expectations rest on that difference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Model/KVTModelObject.h"
#include "Model/ModelTestValues.h"
#include "Platform/Core/ValueJson.h"

using platform::Value;

namespace {

// A small model with one field of every kind.
class TestPart : public KVTModel<TestPart> {
public:
    std::optional<std::string> name;
    // A number has no absent state: without its key it reads as 0 and is still written out.
    double amount = 0;

    // The base class gets the model as its template argument and finds keys and members through
    // this function. The local static builds the table once, on the first call.
    static const KVTFieldTable<TestPart>& fields() {
        static const KVTFieldTable<TestPart> table{
            textField("Name", &TestPart::name),
            numberField("Amount", &TestPart::amount),
        };
        return table;
    }
};

// The main subject of the tests: it combines text, numbers, a flag, a sub-object and three sorts
// of list, each with its own outcome for missing or mistyped input.
class TestModel : public KVTModel<TestModel> {
public:
    std::optional<std::string> title;
    double price = 0;
    std::int32_t count = 0;
    bool isOn = false;
    // Null after reading something that is no dictionary, but a default object when a dictionary
    // merely lacks the key.
    std::shared_ptr<TestPart> part;
    KVTList<std::shared_ptr<TestPart>> parts;
    // The elements stay dictionaries, yet they are picked by the same rule as parts: anything else
    // in the list is dropped.
    KVTList<platform::Value> links;
    // Kept as it arrived, without conversion, and nil when the key is missing or null.
    platform::Value extras;
    std::optional<std::string> derived; // archived and copied, never read

    static const KVTFieldTable<TestModel>& fields() {
        // The only() call on the last entry names represent, archive and copy but not reading, so
        // that field has to be set by code.
        static const KVTFieldTable<TestModel> table{
            textField("Title", &TestModel::title),
            numberField("Price", &TestModel::price),
            wholeNumberField("Count", &TestModel::count),
            flagField("IsOn", &TestModel::isOn),
            objectField("Part", &TestModel::part),
            listField("Parts", &TestModel::parts),
            dictionaryListField("Links", &TestModel::links),
            rawListField("Extras", &TestModel::extras),
            textField("Derived", &TestModel::derived).only(KVTRepresent | KVTArchive | KVTCopy),
        };
        return table;
    }
};

// A model that holds more of itself, as the menus do.
class TestNode : public KVTModel<TestNode> {
public:
    std::optional<std::string> name;
    KVTList<std::shared_ptr<TestNode>> children;

    // The Children entry refers back to this same class, so reading goes one step deeper for each
    // level of input.
    static const KVTFieldTable<TestNode>& fields() {
        static const KVTFieldTable<TestNode> table{
            textField("Name", &TestNode::name),
            listField("Children", &TestNode::children),
        };
        return table;
    }
};

} // namespace

TEST(ModelPattern, ScalarReadingsFromBothReaders) {
    // One input with the result expected from each of four field kinds; nullopt means that the
    // text field stays absent.
    struct Case {
        Value value;
        double number;
        std::int32_t whole;
        bool flag;
        std::optional<std::string> text;
    };
    // Far above 2147483647, the largest 32-bit whole number, so the count is clamped while the
    // double keeps the value.
    const double big = 1e12;
    // Text gives the number at its start: " 36.9 dollars" reads as 36.9, and the whole number
    // drops the fraction to 36, just as -2.5 becomes -2. Flags follow a rule of their own, since
    // "yes" and "true" are on although their number is 0. Arrays and dictionaries give 0, false
    // and no text. NaN gives 0 for both numbers but still switches the flag on.
    const Case cases[] = {
        {Value("1"), 1, 1, true, "1"},
        {Value("0"), 0, 0, false, "0"},
        {Value("true"), 0, 0, true, "true"},
        {Value("false"), 0, 0, false, "false"},
        {Value("yes"), 0, 0, true, "yes"},
        {Value("null"), 0, 0, false, "null"},
        {Value(""), 0, 0, false, ""},
        {Value("12"), 12, 12, true, "12"},
        {Value(" 36.9 dollars"), 36.9, 36, true, " 36.9 dollars"},
        {Value("-2.5"), -2.5, -2, true, "-2.5"},
        {Value("abc"), 0, 0, false, "abc"},
        {Value(12), 12, 12, true, "12"},
        {Value(19.99), 19.99, 19, true, "19.99"},
        {Value(0), 0, 0, false, "0"},
        {Value(true), 1, 1, true, "true"},
        {Value(false), 0, 0, false, "false"},
        {Value::null(), 0, 0, false, std::nullopt},
        {Value(), 0, 0, false, std::nullopt},
        {Value::array({Value("1")}), 0, 0, false, std::nullopt},
        {dict({{"a", "1"}}), 0, 0, false, std::nullopt},
        // Out of the whole number's range: clamped, never undefined.
        {Value(big), big, std::numeric_limits<std::int32_t>::max(), true, "1e+12"},
        {Value("-99999999999999999999"), -1e20, std::numeric_limits<std::int32_t>::min(), true,
         "-99999999999999999999"},
        {Value(std::nan("")), 0, 0, true, "nan"},
    };
    for (const auto& c : cases) {
        // All cases share the assertions below, so the value is added to the message to tell which
        // one failed.
        SCOPED_TRACE(c.value.isNil() ? std::string("nil") : c.value.description());
        // The same value goes under four keys at once, so one object shows all four readings.
        auto m = TestModel::modelObjectWithDictionary(
            dict({{"Title", c.value}, {"Price", c.value}, {"Count", c.value}, {"IsOn", c.value}}));
        EXPECT_DOUBLE_EQ(m->price, c.number);
        EXPECT_EQ(m->count, c.whole);
        EXPECT_EQ(m->isOn, c.flag);
        EXPECT_EQ(m->title, c.text);
    }
}

// An object always comes back for these inputs, never null. The array is not unwrapped either, so
// the Title inside it is ignored.
TEST(ModelPattern, NonDictionaryGivesDefaultsWithAbsentObjectsAndLists) {
    for (const Value& input : {Value(), Value::null(), Value("text"), Value::array({dict({{"Title", "x"}})})}) {
        auto m = TestModel::modelObjectWithDictionary(input);
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->title);
        EXPECT_EQ(m->price, 0);
        EXPECT_FALSE(m->isOn);
        EXPECT_FALSE(m->part);
        EXPECT_FALSE(m->parts.isPresent());
        EXPECT_FALSE(m->links.isPresent());
        // Only the numbers, the flag and an empty list per list field are written.
        auto rep = m->dictionaryRepresentation();
        // The whole dictionary is compared, so this also proves that Title, Part and Derived are
        // left out.
        EXPECT_TRUE(rep.equals(dict({{"Price", 0.0},
                                     {"Count", 0},
                                     {"IsOn", false},
                                     {"Parts", Value::array()},
                                     {"Links", Value::array()},
                                     {"Extras", Value::array()}})))
            << rep.description();
    }
}

// The counterpart of the test above: any dictionary will do, even one with only an unknown key, to
// give a sub-object and present, empty lists.
TEST(ModelPattern, DictionaryWithoutKeysGivesPresentEmptyObjectsAndLists) {
    auto m = TestModel::modelObjectWithDictionary(dict({{"Other", "x"}}));
    EXPECT_FALSE(m->title);
    // Built with default fields although the answer has no Part, so the next line can reach
    // through it.
    ASSERT_TRUE(m->part);
    EXPECT_FALSE(m->part->name);
    EXPECT_TRUE(m->parts.isPresent());
    EXPECT_TRUE(m->parts.empty());
    EXPECT_TRUE(m->links.isPresent());
    EXPECT_TRUE(m->extras.isNil());
    EXPECT_FALSE(m->derived); // never read from an answer
}

// A null under a key reads just like a missing key: text absent, sub-object built with defaults,
// lists present and empty, extras nil.
TEST(ModelPattern, NullObjectCountsAsAbsent) {
    auto m = TestModel::modelObjectWithDictionary(
        dict({{"Title", Value::null()}, {"Part", Value::null()}, {"Parts", Value::null()}, {"Extras", Value::null()}}));
    EXPECT_FALSE(m->title);
    ASSERT_TRUE(m->part);
    EXPECT_TRUE(m->parts.isPresent());
    EXPECT_TRUE(m->parts.empty());
    EXPECT_TRUE(m->extras.isNil());
    auto rep = m->dictionaryRepresentation();
    EXPECT_FALSE(rep.asDictionary().contains("Title"));
    // Nil extras are still written, as an empty array, while an absent title is left out
    // altogether.
    EXPECT_TRUE(rep.objectForKey("Extras").equals(Value::array()));
}

// Dictionaries are kept in their order and everything else is dropped; a single dictionary counts
// as a list of one. The row with five entries therefore gives only a and b. Lists of models and
// lists of plain dictionaries must agree on this.
TEST(ModelPattern, ListRule) {
    auto part = [](const char* n) { return dict({{"Name", n}}); };
    struct Case {
        Value value;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {Value::array({part("a"), part("b")}), {"a", "b"}},
        {part("single"), {"single"}},
        {Value::array({Value("x"), part("a"), Value(3), Value::null(), part("b")}), {"a", "b"}},
        {Value::array({Value("x"), Value("y")}), {}},
        {Value("text"), {}},
        {Value::null(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.description());
        auto m = TestModel::modelObjectWithDictionary(dict({{"Parts", c.value}, {"Links", c.value}}));
        // Holds for text and null as well: an unusable value gives an empty list, not an absent
        // one.
        ASSERT_TRUE(m->parts.isPresent());
        std::vector<std::string> names;
        for (const auto& p : m->parts) names.push_back(p->name.value_or("?"));
        EXPECT_EQ(names, c.names);
        // Fatal, because the loop below indexes links by the number of expected names.
        ASSERT_EQ(m->links.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(m->links[i].objectForKey("Name").asString(), c.names[i]);
    }
}

// Goes in as text and comes out typed: "2.5" is written as 2.5, "7" as 7 and "true" as a bool. The
// part in the list has no Amount, and 0.0 is written for it.
TEST(ModelPattern, RepresentationWritesEveryKindUnderItsKey) {
    auto m = TestModel::modelObjectWithDictionary(dict({{"Title", "T"},
                                                        {"Price", "2.5"},
                                                        {"Count", "7"},
                                                        {"IsOn", "true"},
                                                        {"Part", dict({{"Name", "p"}, {"Amount", "1"}})},
                                                        {"Parts", dict({{"Name", "q"}})},
                                                        {"Links", dict({{"Link", "/x"}})},
                                                        {"Extras", dict({{"k", "v"}})}}));
    // Reading skips this field, so without the assignment the Derived key would be missing from
    // the result.
    m->derived = "d";
    auto rep = m->dictionaryRepresentation();
    auto expected = dict({{"Title", "T"},
                          {"Price", 2.5},
                          {"Count", 7},
                          {"IsOn", true},
                          {"Part", dict({{"Name", "p"}, {"Amount", 1.0}})},
                          {"Parts", Value::array({dict({{"Name", "q"}, {"Amount", 0.0}})})},
                          {"Links", Value::array({dict({{"Link", "/x"}})})},
                          // An unconverted single value is written back as a one-element list.
                          {"Extras", Value::array({dict({{"k", "v"}})})},
                          {"Derived", "d"}});
    EXPECT_TRUE(rep.equals(expected)) << rep.description();
    EXPECT_EQ(m->description(), rep.description());
    // Checks the stored type by itself: the flag arrived as text and must leave as a bool.
    EXPECT_TRUE(rep.objectForKey("IsOn").isBool());
}

TEST(ModelPattern, CopySharesListElementsAndCopiesSubObjects) {
    auto m = TestModel::modelObjectWithDictionary(dict({{"Title", "T"},
                                                        {"Count", "3"},
                                                        {"Part", dict({{"Name", "p"}})},
                                                        {"Parts", Value::array({dict({{"Name", "a"}})})},
                                                        {"Extras", Value::array({dict({{"k", "v"}})})}}));
    m->derived = "d";
    auto c = m->copy();
    EXPECT_NE(c, m);
    EXPECT_EQ(c->title, "T");
    EXPECT_EQ(c->count, 3);
    EXPECT_EQ(c->derived, "d");
    ASSERT_TRUE(c->part);
    // A sub-object gets a copy of its own, so editing it through the copy leaves the source alone.
    EXPECT_NE(c->part, m->part);
    EXPECT_EQ(c->part->name, "p");
    ASSERT_EQ(c->parts.size(), 1u);
    // List elements are the same objects in both, so changing a part through one list changes it
    // for the other as well.
    EXPECT_EQ(c->parts[0], m->parts[0]);
    // The unconverted list is a new container holding the same elements.
    ASSERT_TRUE(c->extras.isArray());
    EXPECT_NE(c->extras.arrayPtr(), m->extras.arrayPtr());
    EXPECT_EQ(c->extras.objectAtIndex(0).dictionaryPtr(), m->extras.objectAtIndex(0).dictionaryPtr());
    EXPECT_TRUE(c->dictionaryRepresentation().equals(m->dictionaryRepresentation()));
}

TEST(ModelPattern, ArchiveRoundTripKeepsEveryKind) {
    auto m = TestModel::modelObjectWithDictionary(dict({{"Title", "T"},
                                                        {"Price", "2.25"},
                                                        {"Count", "-41"},
                                                        {"IsOn", "1"},
                                                        {"Part", dict({{"Name", "p"}})},
                                                        {"Parts", Value::array({dict({{"Name", "a"}}), Value::dictionary()})},
                                                        {"Links", Value::array({dict({{"Name", "l"}})})},
                                                        {"Extras", Value::array({Value("x")})}}));
    m->derived = "d";
    auto archive = m->archive();
    // Whole numbers travel as doubles.
    EXPECT_TRUE(archive.objectForKey("Count").isDouble());
    // Rebuilds the model from the archive alone; the full dictionaries are then compared, with
    // both texts printed on a mismatch.
    auto back = TestModel::unarchiveObject(archive);
    EXPECT_TRUE(back->dictionaryRepresentation().equals(m->dictionaryRepresentation()))
        << back->description() << "\n" << m->description();
    // Leaves as the double -41 and has to return as the whole number, sign included.
    EXPECT_EQ(back->count, -41);
    // Unlike copy(), which shares its list elements, unarchiving builds new ones.
    EXPECT_NE(back->parts[0], m->parts[0]);
    // The archive owns its data: nothing is shared with the source.
    EXPECT_NE(back->links[0].dictionaryPtr(), m->links[0].dictionaryPtr());

    // Keys missing from an archive read as absent, 0 or false.
    auto empty = TestModel::unarchiveObject(Value::dictionary());
    EXPECT_FALSE(empty->title);
    EXPECT_FALSE(empty->part);
    EXPECT_FALSE(empty->parts.isPresent());
    EXPECT_EQ(empty->price, 0);
    EXPECT_FALSE(empty->isOn);
}

TEST(ModelPattern, TypedJsonAndStringTreeReadTheSame) {
    // Parts is a single object here, so the list-of-one rule is checked for typed input too.
    auto typed = platform::fromJson(nlohmann::json::parse(
        R"({"Title": 42, "Price": 19.5, "Count": 36, "IsOn": true, "Parts": {"Name": "a", "Amount": 2}})"));
    auto strings = dict({{"Title", "42"},
                         {"Price", "19.5"},
                         {"Count", "36"},
                         {"IsOn", "true"},
                         {"Parts", dict({{"Name", "a"}, {"Amount", "2"}})}});
    auto a = TestModel::modelObjectWithDictionary(typed);
    auto b = TestModel::modelObjectWithDictionary(strings);
    EXPECT_EQ(a->title, "42"); // a number under a text key keeps its text
    // The two models are compared with each other, so the readers must agree on every field that
    // is written.
    EXPECT_TRUE(a->dictionaryRepresentation().equals(b->dictionaryRepresentation()));
}

TEST(ModelPattern, NestingIsParsedDeepAndBounded) {
    // Wraps from the inside out, so the outermost node is n1: nest(5) gives n1 to n5 with the leaf
    // below them, six nodes in all.
    auto nest = [](int depth) {
        Value leaf = dict({{"Name", "leaf"}});
        for (int i = depth; i > 0; --i) leaf = dict({{"Name", "n" + std::to_string(i)}, {"Children", Value::array({leaf})}});
        return leaf;
    };
    // Counts steps to the first child and not nodes, which gives 5 for nest(5). A null pointer
    // counts as 0.
    auto depthOf = [](std::shared_ptr<TestNode> n) {
        int d = 0;
        while (n && !n->children.empty()) {
            n = n->children[0];
            ++d;
        }
        return d;
    };
    EXPECT_EQ(depthOf(TestNode::modelObjectWithDictionary(nest(5))), 5);
    // One level below the bound must still come through whole.
    EXPECT_EQ(depthOf(TestNode::modelObjectWithDictionary(nest(kvtmodel::kMaxModelNesting - 1))),
              kvtmodel::kMaxModelNesting - 1);
    // A hostile depth is cut at the bound instead of exhausting the stack.
    auto deep = TestNode::modelObjectWithDictionary(nest(1000));
    // This says something only while the bound is below 1000; raising it past that calls for a
    // deeper nest here.
    EXPECT_LE(depthOf(deep), kvtmodel::kMaxModelNesting);
    // Archiving the cut tree and reading it back must not lose any further level.
    EXPECT_EQ(TestNode::unarchiveObject(deep->archive())->dictionaryRepresentation(), deep->dictionaryRepresentation());
}
