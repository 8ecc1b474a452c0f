/*
 * Feeds raw response bodies to URLConnection::getDictionary and checks the shape of the answer:
 * nil, the untouched bytes under "data", the page text under "html", or the parsed JSON or XML
 * itself. No content type is passed, so the bytes alone choose the branch. A table covers that
 * choice, and a second test checks that a moved-in body keeps its storage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/URLConnection.h"

using platform::Bytes;
using platform::Value;

namespace {

// Copies by length, so zero bytes inside a body survive.
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

enum class Kind { Nil, Data, Html, Tree };

} // namespace

TEST(SniffingTest, TheBodyAloneDecidesTheResponseDictionary) {
    struct Case {
        const char* name;
        // A std::string with an explicit length of 16 lets the image row hold zero bytes, which
        // would end a C string.
        std::string body;
        Kind kind;
        Value tree;  // for Kind::Tree
    };
    // A leading "<?xml" commits the body to XML, so a parse failure there gives nil, while other
    // unreadable text falls back to Data. Length counts in UTF-16 units: "[1,2]" has 5 and stays
    // Data, but the emoji counts as two, making 1+1+2+1+1 = 6, and that array is parsed.
    const std::vector<Case> cases = {
        {"no body", "", Kind::Nil, {}},
        {"not UTF-8", "{\"a\":\"\xFF\xFF\"}", Kind::Data, {}},
        {"five characters of JSON", "[1,2]", Kind::Data, {}},
        {"six bytes, three characters", "\xC3\xA9\xC3\xA9\xC3\xA9", Kind::Data, {}},
        {"eight bytes, six UTF-16 units", "[\"\xF0\x9F\x98\x80\"]", Kind::Tree, Value::array({"\xF0\x9F\x98\x80"})},
        {"page", "<html><body>Not found</body></html>", Kind::Html, {}},
        {"upper-case document type", "<!DOCTYPE html><html></html>", Kind::Html, {}},
        {"lower-case document type is neither JSON nor XML", "<!doctype html><html></html>", Kind::Data, {}},
        {"page with a space first is read as XML", " <html></html>", Kind::Tree, Value::dictionary({{"html", Value::dictionary()}})},
        {"announced XML", "<?xml version=\"1.0\"?><a>1</a>", Kind::Tree,
         Value::dictionary({{"a", Value::dictionary({{"StringValue", "1"}})}})},
        {"announced XML that does not parse", "<?xml version=\"1.0\"?><a>", Kind::Nil, {}},
        {"announced XML written as JSON is still XML", "<?xml {\"a\":1}", Kind::Nil, {}},
        {"JSON object, numbers as text", "{\"Id\":1}", Kind::Tree, Value::dictionary({{"Id", "1"}})},
        {"JSON array stays an array", "[\"a\", true]", Kind::Tree, Value::array({"a", "true"})},
        {"JSON after every kind of blank", " \t\r\n\v\f[\"a\"]", Kind::Tree, Value::array({"a"})},
        {"JSON scalar of six digits", "123456", Kind::Data, {}},
        {"broken JSON", "{\"Id\":1,}", Kind::Data, {}},
        {"XML without declaration", "<feed><item>x</item></feed>", Kind::Tree,
         Value::dictionary({{"feed", Value::dictionary({{"item", Value::dictionary({{"StringValue", "x"}})}})}})},
        {"XML after a byte-order mark and blanks", "\xEF\xBB\xBF\n <a>1</a>", Kind::Tree,
         Value::dictionary({{"a", Value::dictionary({{"StringValue", "1"}})}})},
        {"plain text", "service unavailable", Kind::Data, {}},
        {"plain text with a tag later", "not a picture <a>1</a>", Kind::Data, {}},
        {"image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), Kind::Data, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body = bytes(c.body);
        Value got = URLConnection::getDictionary(body);
        switch (c.kind) {
        case Kind::Nil: EXPECT_TRUE(got.isNil()) << got.description(); break;
        case Kind::Data:
            // ASSERT leaves the whole test, so a wrong shape here also skips the remaining rows;
            // the EXPECT checks let them run.
            ASSERT_TRUE(got.isDictionary()) << got.description();
            EXPECT_EQ(got.count(), 1u);
            EXPECT_EQ(got.objectForKey("data").asData(), body);
            break;
        case Kind::Html:
            ASSERT_TRUE(got.isDictionary()) << got.description();
            EXPECT_EQ(got.count(), 1u);
            EXPECT_EQ(got.objectForKey("html").asString(), c.body);
            break;
        case Kind::Tree: EXPECT_TRUE(got.equals(c.tree)) << got.description(); break;
        }
    }
}

// An image body of megabytes is kept as it came, never copied into the answer.
TEST(SniffingTest, AnImageBodyMovesIntoTheAnswer) {
    Bytes body = bytes(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1 << 20, 'x'));
    // Must be read before the move, since afterwards body no longer owns the buffer.
    const auto* storage = body.data();
    Value got = URLConnection::getDictionary(std::move(body));
    Value data = got.objectForKey("data");
    ASSERT_TRUE(data.isData());
    // The same address shows that neither getDictionary nor the lookup through objectForKey
    // duplicated the megabyte.
    EXPECT_EQ(data.asData().data(), storage);
    EXPECT_EQ(data.dataPtr().get(), &data.asData());
    // A value holding text has no bytes to share, so the pointer is empty.
    EXPECT_FALSE(Value("text").dataPtr());
}
