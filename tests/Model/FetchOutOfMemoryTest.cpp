// An answer whose model cannot be built in the memory left is that page's
// error, never an exception out of the main loop.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Model/KVTFetch.h"
#include "Platform/Core/Console.h"
#include "support/TestSupport.h"

namespace {

// A model whose building runs out of memory as often as it is told to.
struct Brittle {
    struct Field {
        std::string key;
    };
    static inline int failures = 0;
    static inline int prepared = 0;
    bool empty = true;
    static const std::vector<Field>& fields() {
        static const std::vector<Field> table{{"products"}};
        return table;
    }
    static std::shared_ptr<Brittle> modelObjectWithDictionary(const platform::Value& dictionary) {
        if (failures > 0) {
            --failures;
            throw std::bad_alloc();
        }
        auto model = std::make_shared<Brittle>();
        model->empty = dictionary.isNil();
        return model;
    }
};

class FetchOutOfMemory : public kvttest::PlatformTest {};

} // namespace

TEST_F(FetchOutOfMemory, GivesTheEmptyModelAsNoAnswerOnOneLine) {
    platform::ConsoleCapture console;
    Brittle::failures = 1;
    Brittle::prepared = 0;
    int calls = 0;
    std::shared_ptr<Brittle> got;
    bool answered = true;
    kvtfetch::fetchModel<Brittle>(
        std::nullopt,
        [&](std::shared_ptr<Brittle> model, bool a) {
            ++calls;
            got = std::move(model);
            answered = a;
        },
        [](Brittle&) { ++Brittle::prepared; });
    loop().runUntilIdle();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->empty);
    EXPECT_FALSE(answered);
    EXPECT_EQ(Brittle::prepared, 1);
    EXPECT_EQ(console.countContaining("too large to build in the memory left"), 1u);
}
