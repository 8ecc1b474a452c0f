#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/XMLReader.h"

using platform::Value;

namespace {

Value sv(const char* text) { return Value::dictionary({{"StringValue", text}}); }

} // namespace

TEST(XmlReaderTest, DocumentsGiveNestedDictionaries) {
    struct Case {
        const char* name;
        std::string xml;
        Value expected;
    };
    const std::vector<Case> cases = {
        {"repeated siblings become an array", "<feed><item>a</item><item>b</item></feed>",
         Value::dictionary({{"feed", Value::dictionary({{"item", Value::array({sv("a"), sv("b")})}})}})},
        {"a single item stays a dictionary", "<feed><item>a</item></feed>",
         Value::dictionary({{"feed", Value::dictionary({{"item", sv("a")}})}})},
        {"three siblings, one array in document order", "<f><i>1</i><x/><i>2</i><i>3</i></f>",
         Value::dictionary(
             {{"f", Value::dictionary({{"i", Value::array({sv("1"), sv("2"), sv("3")})}, {"x", Value::dictionary()}})}})},
        {"lines joined without a space and trimmed", "<d>\n\t  first line\n  second line \t\n</d>",
         Value::dictionary({{"d", sv("first line  second line")}})},
        {"indented parent gets empty text, children their own",
         "<show>\n  <title>News</title>\n  <channel>7</channel>\n</show>",
         Value::dictionary({{"show", Value::dictionary({{"title", sv("News")}, {"channel", sv("7")}, {"StringValue", ""}})}})},
        {"empty element after indentation gets empty text, after an end tag none",
         "<r><a>x</a>\n  <b/><c/></r>",
         Value::dictionary({{"r", Value::dictionary({{"a", sv("x")}, {"b", sv("")}, {"c", Value::dictionary()}})}})},
        {"mixed content: text before a child counts to the child", "<p>Lead <b>bold</b> tail</p>",
         Value::dictionary({{"p", Value::dictionary({{"b", sv("Lead bold")}, {"StringValue", "tail"}})}})},
        {"CDATA adds no text", "<a>x<![CDATA[hidden <b>]]>y</a>", Value::dictionary({{"a", sv("xy")}})},
        {"CDATA alone leaves no text", "<a><![CDATA[hidden]]></a>", Value::dictionary({{"a", Value::dictionary()}})},
        {"attributes are keys beside children", R"(<prog id="12" ch="3"><title>T</title></prog>)",
         Value::dictionary({{"prog", Value::dictionary({{"id", "12"}, {"ch", "3"}, {"title", sv("T")}})}})},
        {"attributes only", R"(<img src="a.png" w="10"/>)",
         Value::dictionary({{"img", Value::dictionary({{"src", "a.png"}, {"w", "10"}})}})},
        {"a child named like an attribute joins it in an array", R"(<a id="1"><id>2</id></a>)",
         Value::dictionary({{"a", Value::dictionary({{"id", Value::array({"1", sv("2")})}})}})},
        {"prefixes kept, no namespace processing", R"(<ns:a xmlns:ns="urn:x"><ns:b>v</ns:b></ns:a>)",
         Value::dictionary({{"ns:a", Value::dictionary({{"xmlns:ns", "urn:x"}, {"ns:b", sv("v")}})}})},
        {"references resolved", "<a>fish &amp; chips &lt;&#233;&#x4E2D;&gt;</a>",
         Value::dictionary({{"a", sv("fish & chips <\xC3\xA9\xE4\xB8\xAD>")}})},
        {"declaration and comments", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><a>1</a>\n",
         Value::dictionary({{"a", sv("1")}})},
        {"entities the document declares are expanded in text and attributes",
         "<!DOCTYPE a [<!ENTITY x \"hi\"><!ENTITY y \"&x;<b>&amp;</b>\">]><a q=\"[&x;&amp;]\">&x;-&y;</a>",
         Value::dictionary({{"a", Value::dictionary({{"q", "[hi&]"}, {"b", sv("hi-hi&")}})}})},
        {"other encodings are decoded", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>",
         Value::dictionary({{"a", sv("caf\xC3\xA9")}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value got = XMLReader::dictionaryForXMLString(c.xml);
        EXPECT_TRUE(got.equals(c.expected)) << got.description();
    }

    // Past its first few names an element looks names up by hash: new ones
    // and repeated ones alike.
    std::string wide = "<w a=\"x\">";
    for (int i = 0; i < 40; ++i) {
        const std::string tag = "c" + std::to_string(i % 20);
        wide += "<" + tag + ">" + std::to_string(i) + "</" + tag + ">";
    }
    Value w = XMLReader::dictionaryForXMLString(wide + "</w>").objectForKey("w");
    ASSERT_EQ(w.count(), 21u) << w.description();
    EXPECT_EQ(w.objectForKey("a").asString(), "x");
    for (int i = 0; i < 20; ++i) {
        Value both = Value::array({sv(std::to_string(i).c_str()), sv(std::to_string(i + 20).c_str())});
        EXPECT_TRUE(w.objectForKey("c" + std::to_string(i)).equals(both)) << i;
    }
}

TEST(XmlReaderTest, MalformedOrHostileInputGivesNil) {
    const std::vector<std::string> cases = {
        "",
        "<a>",
        "<a><b></a>",
        "<a></a><b></b>",
        "plain text",
        "<a>&undefined;</a>",
        "<a>\xFF\xFE</a>",
        "<?xml version=\"1.0\"?>",
        std::string("<a>\0</a>", 8),
        std::string("<a/>\0junk", 9),
        // Billion laughs: the parser's amplification limit stops the expansion.
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lollollollollollollollollollol\">"
        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
        "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
        "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
        "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
        "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
        "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">"
        "]><lolz>&lol9;</lolz>",
        "<!DOCTYPE a [<!ENTITY x \"&y;\"><!ENTITY y \"&x;\">]><a>&x;</a>",
        // An external entity in an attribute, and a parameter entity, are refused unread.
        "<!DOCTYPE a [<!ENTITY s SYSTEM \"file:///etc/passwd\">]><a b=\"&s;\"/>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><a>x</a>",
    };
    for (const auto& xml : cases) {
        SCOPED_TRACE(xml.substr(0, 40));
        EXPECT_TRUE(XMLReader::dictionaryForXMLString(xml).isNil());
    }
    // Every truncation of a feed fails cleanly.
    const std::string feed = R"(<?xml version="1.0"?><g><p id="1"><t>A &amp; B</t></p><p id="2"/></g>)";
    ASSERT_FALSE(XMLReader::dictionaryForXMLString(feed).isNil());
    for (std::size_t n = 0; n < feed.size(); ++n) EXPECT_TRUE(XMLReader::dictionaryForXMLString(feed.substr(0, n)).isNil()) << n;
}

TEST(XmlReaderTest, ExternalEntitiesAreNeverLoaded) {
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
                            "<a>before &secret; after</a>";
    Value got = XMLReader::dictionaryForXMLString(xml);
    EXPECT_EQ(got.objectForKey("a").objectForKey("StringValue").asString(), "before  after");

    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a>x</a>";
    EXPECT_EQ(XMLReader::dictionaryForXMLString(external).objectForKey("a").objectForKey("StringValue").asString(), "x");
}

TEST(XmlReaderTest, NestingIsLimited) {
    auto nested = [](std::size_t levels) {
        std::string xml;
        for (std::size_t i = 0; i < levels; ++i) xml += "<a>";
        for (std::size_t i = 0; i < levels; ++i) xml += "</a>";
        return xml;
    };
    EXPECT_TRUE(XMLReader::dictionaryForXMLString(nested(XMLReader::kMaxDepth)).isDictionary());
    EXPECT_TRUE(XMLReader::dictionaryForXMLString(nested(XMLReader::kMaxDepth + 1)).isNil());
    EXPECT_TRUE(XMLReader::dictionaryForXMLString(nested(200000)).isNil());
}

// A feed of a few megabytes spans many arena blocks, and holds a text larger
// than one block.
TEST(XmlReaderTest, LargeFeedsReadWhole) {
    std::string xml = "<?xml version=\"1.0\"?>\n<guide>\n";
    for (int i = 0; i < 5000; ++i)
        xml += "  <program id=\"P" + std::to_string(i) + "\">\n    <title>Hour " + std::to_string(i) +
               " &amp; more</title>\n  </program>\n";
    xml += "  <notes>" + std::string(300000, 'n') + "</notes>\n</guide>\n";
    Value guide = XMLReader::dictionaryForXMLString(xml).objectForKey("guide");
    ASSERT_EQ(guide.objectForKey("program").count(), 5000u);
    for (std::size_t i : {0u, 2345u, 4999u}) {
        Value program = guide.objectForKey("program").objectAtIndex(i);
        EXPECT_EQ(program.objectForKey("id").asString(), "P" + std::to_string(i));
        EXPECT_EQ(program.objectForKey("title").objectForKey("StringValue").asString(),
                  "Hour " + std::to_string(i) + " & more");
    }
    EXPECT_EQ(guide.objectForKey("notes").objectForKey("StringValue").asString(), std::string(300000, 'n'));
}

namespace {

// The largest block libxml2 asks for while it is watched.
std::atomic<std::size_t> largestLibraryBlock{0};
void noteBlock(std::size_t size) {
    std::size_t seen = largestLibraryBlock.load();
    while (size > seen && !largestLibraryBlock.compare_exchange_weak(seen, size)) {
    }
}
void* watchedMalloc(std::size_t size) {
    noteBlock(size);
    return std::malloc(size);
}
void* watchedRealloc(void* block, std::size_t size) {
    noteBlock(size);
    return std::realloc(block, size);
}

// Runs `read` with libxml2's blocks watched; the largest it asked for.
template <class Read>
std::size_t largestLibraryBlockDuring(Read read) {
    xmlFreeFunc freeBlock;
    xmlMallocFunc mallocBlock;
    xmlReallocFunc reallocBlock;
    xmlStrdupFunc strdupText;
    xmlMemGet(&freeBlock, &mallocBlock, &reallocBlock, &strdupText);
    largestLibraryBlock = 0;
    xmlMemSetup(freeBlock, watchedMalloc, watchedRealloc, strdupText);
    read();
    xmlMemSetup(freeBlock, mallocBlock, reallocBlock, strdupText);
    return largestLibraryBlock.load();
}

} // namespace

// The parser is given the text in pieces: it holds a small part of a large
// answer at a time, never a copy of all of it, and what crosses from one
// piece to the next reads as if it were whole.
TEST(XmlReaderTest, ALargeAnswerIsReadInPiecesWithoutACopyOfIt) {
    std::string xml = "<?xml version=\"1.0\"?>\n<guide>\n";
    for (int i = 0; xml.size() < (3u << 20); ++i)
        xml += "  <program id=\"P" + std::to_string(i) + "\"><title>Hour &amp; more</title></program>\n";
    xml += "</guide>\n";
    Value guide;
    const std::size_t largest = largestLibraryBlockDuring([&] { guide = XMLReader::dictionaryForXMLString(xml); });
    ASSERT_TRUE(guide.isDictionary());
    EXPECT_GT(guide.objectForKey("guide").objectForKey("program").count(), 30000u);
    EXPECT_LT(largest, xml.size() / 8) << "the library's largest block against a " << xml.size() << "-byte answer";

    // Each mark placed across the first boundary between pieces, at every split
    // (the first few bytes may go ahead on their own).
    struct Mark {
        const char* name;
        std::string text;
        Value value;
    };
    const std::vector<Mark> marks = {
        {"a reference", "<m>fish &amp; chips &#233;</m>", sv("fish & chips \xC3\xA9")},
        {"a two-byte character", "<m>caf\xC3\xA9</m>", sv("caf\xC3\xA9")},
        {"a tag with attributes", "<m a=\"1\" b='&lt;2&gt;'/>", Value::dictionary({{"a", "1"}, {"b", "<2>"}})},
        {"a comment and CDATA", "<m>x<!-- note --><![CDATA[hidden]]>y</m>", sv("xy")},
        {"a line ending in CR LF", "<m>a\r\nb</m>", sv("ab")},
    };
    for (const auto& mark : marks) {
        for (std::size_t split = 0; split <= mark.text.size() + 4; ++split) {
            SCOPED_TRACE(std::string(mark.name) + " split at " + std::to_string(split));
            const std::string lead = "<r><pad>" + std::string(XMLReader::kPieceBytes + 4 - 14 - split, 'p') + "</pad>";
            Value got = XMLReader::dictionaryForXMLString(lead + mark.text + "</r>").objectForKey("r");
            ASSERT_EQ(got.objectForKey("pad").objectForKey("StringValue").asString().size(), lead.size() - 14);
            EXPECT_TRUE(got.objectForKey("m").equals(mark.value)) << got.objectForKey("m").description();
        }
    }
}

// A tag longer than many pieces is read whole; past the parser's limit on one
// value it gives nil.
TEST(XmlReaderTest, ATagLongerThanManyPiecesIsReadWhole) {
    const std::string value(5u << 20, 'v');
    Value got = XMLReader::dictionaryForXMLString("<a long=\"" + value + "\"/>");
    EXPECT_EQ(got.objectForKey("a").objectForKey("long").asString().size(), value.size());
    EXPECT_TRUE(XMLReader::dictionaryForXMLString("<a long=\"" + std::string(11u << 20, 'v') + "\"/>").isNil());
}

namespace {

// A start tag of `count` attributes, `<m a0="" a1="" ...`, closed by `end`.
std::string tagWithAttributes(std::size_t count, const std::string& end = "/>") {
    std::string tag = "<m";
    for (std::size_t i = 0; i < count; ++i) tag += " a" + std::to_string(i) + "=\"\"";
    return tag + end;
}

std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string wide;
    for (char c : ascii) wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return wide;
}

} // namespace

// The parser spends time quadratic in a tag's attributes: a tag with too many
// is refused before the parser reads it, in any encoding, whatever its values hold.
TEST(XmlReaderTest, AStartTagWithTooManyAttributesGivesNil) {
    constexpr std::size_t most = XMLReader::kMaxAttributesPerTag;
    Value widest = XMLReader::dictionaryForXMLString(tagWithAttributes(most));
    EXPECT_EQ(widest.objectForKey("m").count(), most);
    // Many wide tags are fine; one too wide is not.
    std::string many = "<r>";
    for (int i = 0; i < 3; ++i) many += tagWithAttributes(most);
    EXPECT_EQ(XMLReader::dictionaryForXMLString(many + "</r>").objectForKey("r").objectForKey("m").count(), 3u);
    EXPECT_TRUE(XMLReader::dictionaryForXMLString(many + tagWithAttributes(most + 1) + "</r>").isNil());

    // Values holding the other quote, '>' and '=' hide no attribute.
    std::string tricky = "<m";
    for (std::size_t i = 0; i <= most; ++i) tricky += " a" + std::to_string(i) + (i % 2 ? "='\">='" : " = \"'>=\"");
    EXPECT_TRUE(XMLReader::dictionaryForXMLString(tricky + "/>").isNil());

    // A tag in an entity's text, even one written as character references.
    for (std::size_t count : {most, most + 1}) {
        std::string tag = "&#60;m";
        for (std::size_t i = 0; i < count; ++i) tag += " a" + std::to_string(i) + "&#61;''";
        Value read = XMLReader::dictionaryForXMLString("<!DOCTYPE r [<!ENTITY e \"" + tag + "/>\">]><r>&e;</r>");
        EXPECT_EQ(read.objectForKey("r").objectForKey("m").count(), count > most ? 0u : most);
        EXPECT_EQ(read.isNil(), count > most);
    }

    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-16LE");
        const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
        Value read = XMLReader::dictionaryForXMLString(utf16(declaration + tagWithAttributes(most), bigEndian));
        EXPECT_EQ(read.objectForKey("m").count(), most);
        EXPECT_TRUE(XMLReader::dictionaryForXMLString(utf16(declaration + tagWithAttributes(most + 1), bigEndian)).isNil());
    }

}

namespace {

std::string declared(const char* encoding) {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>";
}

// UTF-7 with every character in one base64 run of its UTF-16: no markup
// byte of it is the ASCII character it stands for.
std::string utf7(const std::string& ascii) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string wide = utf16(ascii, true);
    std::string out = "+";
    std::uint32_t bits = 0;
    int held = 0;
    for (char c : wide) {
        bits = bits << 8 | static_cast<unsigned char>(c);
        for (held += 8; held >= 6; held -= 6) out += digits[(bits >> (held - 6)) & 63];
    }
    if (held) out += digits[(bits << (6 - held)) & 63];
    return out + "-";
}

} // namespace

// A document reads when the parser can read its encoding, whatever the
// name's spelling; its text arrives as UTF-8.
TEST(XmlReaderTest, DocumentsReadInEveryEncodingTheParserKnows) {
    const struct {
        const char* encoding;
        std::string text;  // in that encoding
        const char* utf8;  // nullptr: the document gives nil
    } cases[] = {
        {"US-ASCII", "x", "x"},
        {"windows-1252", "caf\xE9", "caf\xC3\xA9"},
        {"ISO_8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"ISO8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"KOI8-R", "\xC1", "\xD0\xB0"},
        {"IBM437", "caf\x82", "caf\xC3\xA9"},
        {"windows-874", "\xA1", "\xE0\xB8\x81"},
        {"Shift_JIS", "\x82\xA0", "\xE3\x81\x82"},
        {"CP932", "\x82\xA0", "\xE3\x81\x82"},
        {"CP936", "\xD6\xD0", "\xE4\xB8\xAD"},
        {"EUC-CN", "\xD6\xD0", "\xE4\xB8\xAD"},
        {"GB18030", "\xE4\xB8\x81\x5D", "\xE6\xB6\x93\xE4\xB9\x9A"},
        {"Big5", "\xE4\xB8\xA4\x5D", "\xE9\x8A\x9D\xE4\xB9\x9F"},
        {"ISO-2022-JP", "\x1B$B$\"\x1B(B", "\xE3\x81\x82"},
        {"UTF-7", "+AOk-", "\xC3\xA9"},
        // Text the encoding cannot read, an encoding the parser does not know.
        {"Shift_JIS", "\x82", nullptr},
        {"EUC-CN", "\xD6", nullptr},
        {"x-no-such-encoding", "x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding + (" " + c.text));
        Value read = XMLReader::dictionaryForXMLString(declared(c.encoding) + "<a>" + c.text + "</a>");
        if (c.utf8) {
            EXPECT_EQ(read.objectForKey("a").objectForKey("StringValue").asString(), c.utf8) << read.description();
        } else {
            EXPECT_TRUE(read.isNil()) << read.description();
        }
    }

    // Told by its first bytes: EBCDIC (IBM037) and UTF-16 without a declaration.
    const std::string ebcdic = "\x4c\x6f\xa7\x94\x93\x40\xa5\x85\x99\xa2\x89\x96\x95\x7e\x7f\xf1\x4b\xf0\x7f"
                               "\x40\x85\x95\x83\x96\x84\x89\x95\x87\x7e\x7f\xc9\xc2\xd4\xf0\xf3\xf7\x7f"
                               "\x6f\x6e\x4c\x81\x6e\x83\x81\x86\x51\x4c\x61\x81\x6e";
    EXPECT_EQ(XMLReader::dictionaryForXMLString(ebcdic).objectForKey("a").objectForKey("StringValue").asString(),
              "caf\xC3\xA9");
    for (bool bigEndian : {false, true}) {
        const std::string mark = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        Value read = XMLReader::dictionaryForXMLString(mark + utf16("<a>x</a>", bigEndian));
        EXPECT_EQ(read.objectForKey("a").objectForKey("StringValue").asString(), "x") << bigEndian;
    }
}

// A character whose second byte is ']' (valid UTF-8 too) ends CDATA early for
// a count that reads bytes, and a comment opened after it would hide the wide
// tag that follows. The count reads the characters the parser reads.
TEST(XmlReaderTest, NoEncodingHidesAWideTagFromTheCount) {
    constexpr std::size_t most = XMLReader::kMaxAttributesPerTag;
    const struct {
        const char* encoding;
        const char* lead;  // with the ']' after it, one character
    } cases[] = {
        {"Shift_JIS", "\xC3\x81"},
        {"Big5", "\xE4\xB8\xA4"},
        {"GBK", "\xE4\xB8\x81"},
        {"GB18030", "\xE4\xB8\x81"},
    };
    for (const auto& c : cases) {
        for (std::size_t count : {most, most + 1}) {
            SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(count));
            const std::string xml = declared(c.encoding) + "<r><![CDATA[" + c.lead + "]]><!--]]>" +
                                    tagWithAttributes(count) + "</r>";
            Value read = XMLReader::dictionaryForXMLString(xml);
            EXPECT_EQ(read.objectForKey("r").objectForKey("m").count(), count > most ? 0u : most);
            EXPECT_EQ(read.isNil(), count > most);
        }
    }
    // UTF-7 writes markup in base64: the count reads it decoded.
    for (std::size_t count : {most, most + 1}) {
        Value read = XMLReader::dictionaryForXMLString(declared("UTF-7") + utf7("<r>" + tagWithAttributes(count) + "</r>"));
        EXPECT_EQ(read.objectForKey("r").objectForKey("m").count(), count > most ? 0u : most);
        EXPECT_EQ(read.isNil(), count > most) << count;
    }
}

// An internal subset longer than a piece reads whatever falls at the end of
// the first piece: here a comment holding '>' and a lone quote.
TEST(XmlReaderTest, AnInternalSubsetReadsWhereverAPieceEnds) {
    const std::string comment = "<!-- it's > -->";
    for (std::size_t split = 0; split <= comment.size(); ++split) {
        SCOPED_TRACE("split at " + std::to_string(split));
        std::string head = "<!DOCTYPE r [<!ENTITY e \"";
        head += std::string(XMLReader::kPieceBytes + 4 - split - head.size() - 2, 'p') + "\">";
        ASSERT_EQ(head.size() + split, XMLReader::kPieceBytes + 4);
        Value read = XMLReader::dictionaryForXMLString(head + comment + "<!ENTITY f 'x>y'>]><r>&f;</r>");
        EXPECT_EQ(read.objectForKey("r").objectForKey("StringValue").asString(), "x>y") << read.description();
    }
}

// Comments, CDATA, instructions, a document type with its internal subset and
// attribute values may hold quotes, '<', '>' and '=': none of them is taken
// for attributes of a tag, nor hides the attributes of the next one, wherever
// a piece of the answer ends.
TEST(XmlReaderTest, MarkupAroundAWideTagIsReadTheSameInAnyPieces) {
    struct Case {
        const char* name;
        std::string head;  // before the wide tag
        const char* key;   // of the root's entry the head adds
        Value value;
    };
    const std::vector<Case> cases = {
        {"a comment", "<r><!-- it's \"x\" <b c='d' e=\"f\"> = - --><!---->", nullptr, {}},
        {"CDATA", "<r><![CDATA[<a b=c d=\"e> ] ]] f='g]]]>", nullptr, {}},
        {"instructions", "<?p a=\">\" b='=' ? ?><r><?q <z y=\"x\"> ? ?>", nullptr, {}},
        {"a document type with an internal subset",
         "<!DOCTYPE r SYSTEM \"r.dtd\" [<!ENTITY e \"x>y='1'\"><!-- a=b <c --><?pi a=\"]\"?>"
         "<!ATTLIST r k CDATA 'v=>'><!ELEMENT r ANY>]><r><t>&e;</t>",
         "t", sv("x>y='1'")},
        {"attribute values", "<r><p a=\"x>y=z\" b='\"=>' c = \"'\"/>", "p",
         Value::dictionary({{"a", "x>y=z"}, {"b", "\"=>"}, {"c", "'"}})},
        {"text and end tags", "<r><t>x = \"1\" > 'y</t><u></u\n>", "t", sv("x = \"1\" > 'y")},
    };
    constexpr std::size_t most = XMLReader::kMaxAttributesPerTag;
    for (const auto& c : cases) {
        for (std::size_t split = 0; split <= c.head.size(); ++split) {
            SCOPED_TRACE(std::string(c.name) + " split at " + std::to_string(split));
            // The first piece ends `split` bytes into the head.
            const std::string lead = "<!--" + std::string(XMLReader::kPieceBytes + 4 - 7 - split, 'p') + "-->";
            Value r = XMLReader::dictionaryForXMLString(lead + c.head + tagWithAttributes(most) + "</r>").objectForKey("r");
            ASSERT_EQ(r.objectForKey("m").count(), most);
            if (c.key) {
                EXPECT_TRUE(r.objectForKey(c.key).equals(c.value)) << r.objectForKey(c.key).description();
            }
            ASSERT_TRUE(XMLReader::dictionaryForXMLString(lead + c.head + tagWithAttributes(most + 1) + "</r>").isNil());
        }
    }
}
