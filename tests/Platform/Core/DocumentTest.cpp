#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Core/Document.h"

namespace {

// Odd text lengths between aligned node blocks leave the cursor unaligned at
// every distance from the end of a chunk, including a few bytes short of it;
// under the address sanitizer a block placed past the end fails here.
TEST(DocumentBuilderTest, AlignedBlocksNeverStepPastTheEndOfAChunk) {
    for (std::size_t hint : {0u, 1u, 4001u, 4093u, 5003u}) {
        platform::DocumentBuilder builder(hint);
        std::vector<platform::doc::Node> items;
        for (int i = 0; i < 3000; ++i) {
            const std::string text(static_cast<std::size_t>(i % 7 + 1), 'x');
            items.push_back(platform::doc::Node::string(builder.copyText(text), static_cast<std::uint32_t>(text.size())));
            builder.array(items.data() + items.size() - 1, 1);
        }
        platform::Value value = builder.finish(builder.array(items.data(), items.size()));
        ASSERT_EQ(value.count(), items.size());
        EXPECT_EQ(value.objectAtIndex(2999).asString(), std::string(2999 % 7 + 1, 'x'));
    }
}

} // namespace
