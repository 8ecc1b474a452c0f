#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/KVTJSON.h"

using platform::Value;

namespace {
const char* kAnswer = R"({"list":["1","2"],"inner":{"a":"b"},"s":"x\u00e9","n":12.5})";
}

TEST(JsonDocumentTest, AMutationAfterAParseLeavesOtherHoldersAsTheyWere) {
    Value tree = KVTJSONValue(kAnswer);
    Value holder = tree;
    Value list = tree.objectForKey("list");
    Value listHolder = list;

    list.addObject("3");
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(listHolder.count(), 2u);
    EXPECT_EQ(tree.objectForKey("list").count(), 2u);
    // From its first mutation on, the container is shared by reference again.
    Value alias = list;
    alias.addObject("4");
    EXPECT_EQ(list.count(), 4u);

    tree.setObject("new", "v");
    tree.removeObjectForKey("s");
    EXPECT_EQ(tree.objectForKey("new").asString(), "v");
    EXPECT_TRUE(tree.objectForKey("s").isNil());
    EXPECT_TRUE(holder.objectForKey("new").isNil());
    EXPECT_EQ(holder.objectForKey("s").asString(), "x\xC3\xA9");
    EXPECT_EQ(holder.count(), 4u);

    // A nested container reached through the mutable form changes in place there.
    tree.mutableDictionary()->find("inner")->setObject("c", "d");
    EXPECT_EQ(tree.objectForKey("inner").objectForKey("c").asString(), "d");
    EXPECT_TRUE(holder.objectForKey("inner").objectForKey("c").isNil());
    EXPECT_TRUE(holder.equals(KVTJSONValue(kAnswer)));
}

TEST(JsonDocumentTest, NodesOutliveTheirTreeAndReadWithoutCopies) {
    Value s, inner, items;
    {
        Value tree = KVTJSONValue(kAnswer);
        s = tree.objectForKey("s");
        inner = tree.objectForKey("inner");
        items = tree.objectForKey("list");
    }
    EXPECT_EQ(s.stringView(), "x\xC3\xA9");
    EXPECT_EQ(s.asString(), "x\xC3\xA9");
    EXPECT_EQ(inner.objectForKey("a").asString(), "b");
    EXPECT_EQ(inner.asDictionary().entries().front().first, "a");
    EXPECT_EQ(inner.dictionaryPtr(), inner.dictionaryPtr());
    ASSERT_EQ(items.asArray().size(), 2u);
    EXPECT_EQ(items.asArray()[1].asString(), "2");
    std::vector<std::string> seen;
    items.forEachItem([&](const Value& v) { seen.emplace_back(v.stringView()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
    // A copy kept from a visit holds the document too.
    Value kept;
    inner.forEachEntry([&](std::string_view, const Value& v) { kept = v; });
    inner = Value();
    EXPECT_EQ(kept.asString(), "b");
    EXPECT_EQ(KVTJSONValue(kAnswer).objectForKey("n").doubleValue(), 12.5);
    EXPECT_EQ(KVTJSONValue(kAnswer).deepCopy().objectForKey("list").asArray().size(), 2u);
}

TEST(JsonDocumentTest, OneDocumentIsReadFromSeveralThreads) {
    Value tree = KVTJSONValue(kAnswer);
    std::string many = "[";
    for (int i = 0; i < 300; ++i) many += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    Value items = KVTJSONValue(many + "]");
    // Every thread sees the one form the document keeps for each node.
    std::vector<std::vector<const std::string*>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([tree, items, t, &seen] {
            for (int i = 0; i < 200; ++i) {
                Value copy = tree.objectForKey("list");
                EXPECT_EQ(copy.objectAtIndex(1).asString(), "2");
                EXPECT_EQ(tree.objectForKey("inner").asDictionary().size(), 1u);
            }
            for (int i = 0; i < 300; ++i) {
                // Threads start from different ends, so they race for the same nodes.
                std::size_t at = static_cast<std::size_t>(t % 2 ? 299 - i : i);
                seen[static_cast<std::size_t>(t)].push_back(&items.asArray()[at].asString());
            }
            EXPECT_EQ(items.asArray().size(), 300u);
        });
    }
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < 300; ++i) {
        EXPECT_EQ(*seen[0][i], std::to_string(i));
        EXPECT_EQ(seen[0][i], seen[2][i]);
        EXPECT_EQ(seen[0][i], seen[1][299 - i]);
        EXPECT_EQ(seen[0][i], seen[3][299 - i]);
    }
}

// An answer of several megabytes spans many arena blocks, holds a string and
// an array each larger than a block, and must not point into the text it was
// read from; its blocks are then reused by parses on other threads.
TEST(JsonDocumentTest, LargeAnswersOwnTheirTextAcrossBlocks) {
    auto answer = [] {
        std::string text = "{\"items\":[";
        for (int i = 0; i < 5000; ++i)
            text += (i ? "," : "") + std::string("{\"id\":\"") + std::to_string(i) + "\",\"name\":\"caf\\u00e9 \\\"" +
                    std::to_string(i) + "\\\"\",\"price\":" + std::to_string(i) + ".5}";
        text += "],\"long\":\"" + std::string(300000, 'x') + "\\n\",\"zeros\":[";
        for (int i = 0; i < 30000; ++i) text += i ? ",0" : "0";
        return text + "]}";
    };
    auto check = [](const Value& tree) {
        ASSERT_EQ(tree.objectForKey("items").count(), 5000u);
        for (std::size_t i : {0u, 2777u, 4999u}) {
            Value item = tree.objectForKey("items").objectAtIndex(i);
            EXPECT_EQ(item.objectForKey("id").asString(), std::to_string(i));
            EXPECT_EQ(item.objectForKey("name").asString(), "caf\xC3\xA9 \"" + std::to_string(i) + "\"");
            EXPECT_EQ(item.objectForKey("price").asString(), std::to_string(i) + ".5");
        }
        EXPECT_EQ(tree.objectForKey("long").asString(), std::string(300000, 'x') + "\n");
        ASSERT_EQ(tree.objectForKey("zeros").count(), 30000u);
        EXPECT_EQ(tree.objectForKey("zeros").objectAtIndex(29999).asString(), "0");
    };
    Value tree;
    {
        std::string text = answer();
        tree = KVTJSONValue(text);
        // Anything still pointing into the text reads this instead.
        std::fill(text.begin(), text.end(), '?');
    }
    check(tree);
    tree = Value();
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) threads.emplace_back([&] { check(KVTJSONValue(answer())); });
    for (auto& t : threads) t.join();
}
