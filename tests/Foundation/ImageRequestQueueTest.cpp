#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/ImageRequestQueue.h"
#include "support/TestSupport.h"

using platform::Value;

namespace {

struct Party : ImageRequestQueue::Waiter {
    explicit Party(bool sight = false) : sight(sight) {}
    bool inSight() const override { return sight; }
    bool sight;
};

// A queue whose requests go nowhere: the test answers them, drops them, or
// looks at their cancel flags.
class ImageRequestQueueTest : public kvttest::PlatformTest {
protected:
    struct Sent {
        std::string url;
        std::shared_ptr<const std::atomic<bool>> cancel;
        ImageRequestQueue::Answer answer;
        bool cancelled() const { return cancel->load(); }
    };
    struct Handed {
        std::string url;
        Value dictionary;
        std::vector<ImageRequestQueue::Ticket> waiters;
    };

    std::shared_ptr<ImageRequestQueue> queue = ImageRequestQueue::make(
        2,
        [this](const std::string& url, std::shared_ptr<const std::atomic<bool>> cancel,
               ImageRequestQueue::Answer answer) { sent.push_back({url, std::move(cancel), std::move(answer)}); },
        [this](const ImageRequestQueue::Request& request, const Value& dictionary,
               const std::vector<ImageRequestQueue::Waiting>& waiters) {
            Handed h{request.url, dictionary, {}};
            for (const auto& w : waiters) h.waiters.push_back(w.ticket);
            handed.push_back(h);
        });
    std::vector<Sent> sent;
    std::vector<Handed> handed;

    ImageRequestQueue::Ticket ask(const std::string& url, bool inSight = false) {
        return queue->ask(url, url, std::nullopt, std::make_shared<Party>(inSight));
    }
    std::vector<std::string> sentURLs() const {
        std::vector<std::string> urls;
        for (const auto& s : sent) urls.push_back(s.url);
        return urls;
    }
    // Answers the request sent `index`-th, as the transport would.
    void answer(std::size_t index, const std::string& body = "picture") {
        sent.at(index).answer(Value::dictionary({{"data", Value(platform::Bytes(body.begin(), body.end()))}}));
    }
};

// One request for each picture; those with a party in sight go first, then
// first asked, first sent; an answer goes to every party still waiting.
TEST_F(ImageRequestQueueTest, OneRequestForEachPictureThoseInSightFirst) {
    const auto a1 = ask("a");
    ask("b");
    const auto c1 = ask("c");
    ask("d", true);
    const auto a2 = ask("a", true);
    const auto c2 = ask("c");
    EXPECT_EQ(sentURLs(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(queue->requests(), 4u);
    EXPECT_EQ(queue->placesTaken(), 2u);
    EXPECT_EQ(queue->waitingTurn(), (std::vector<std::string>{"d", "c"}));

    // A request not sent goes on while anyone waits; once nobody does, it is dropped.
    queue->withdraw(c2);
    queue->withdraw(c2);
    EXPECT_EQ(queue->waitingTurn(), (std::vector<std::string>{"d", "c"}));
    queue->withdraw(c1);
    EXPECT_EQ(queue->waitingTurn(), (std::vector<std::string>{"d"}));
    EXPECT_EQ(queue->requests(), 3u);
    answer(0);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].url, "a");
    EXPECT_EQ(handed[0].waiters, (std::vector<ImageRequestQueue::Ticket>{a1, a2}));
    EXPECT_EQ(sentURLs(), (std::vector<std::string>{"a", "b", "d"}));
    // Asked again once answered: sent again (the cache, not the queue, keeps pictures).
    ask("a");
    EXPECT_EQ(queue->waitingTurn(), (std::vector<std::string>{"a"}));
    answer(0); // once only
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_EQ(queue->placesTaken(), 2u);
}

// A request on its way that nobody waits for any more is cancelled at the end
// of the loop's turn: its place goes to the next in turn then, and its answer,
// should it come all the same, to nobody. One that still has a party waiting
// goes on.
TEST_F(ImageRequestQueueTest, RequestOnItsWayThatNobodyWaitsForIsCancelled) {
    using URLs = std::vector<std::string>;
    const auto a = ask("a");
    const auto b1 = ask("b");
    const auto b2 = ask("b", true);
    ask("c", true);
    ASSERT_EQ(sentURLs(), (URLs{"a", "b"}));
    queue->withdraw(b1);
    loop().runUntilIdle();
    EXPECT_FALSE(sent[1].cancelled()) << "b still has a party waiting";
    queue->withdraw(a);
    loop().runUntilIdle();
    EXPECT_TRUE(sent[0].cancelled());
    EXPECT_EQ(sentURLs(), (URLs{"a", "b", "c"})) << "a's place went at once";
    EXPECT_EQ(queue->requests(), 2u);
    EXPECT_EQ(queue->placesTaken(), 2u);

    // Asked for again, the picture is a request of its own, waiting its turn.
    const auto a2 = ask("a");
    EXPECT_EQ(queue->waitingTurn(), (URLs{"a"}));
    answer(0); // came before the cancel took hold
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(queue->placesTaken(), 2u) << "its place was given back once";
    EXPECT_EQ(queue->waitingTurn(), (URLs{"a"}));
    answer(1);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].waiters, (std::vector<ImageRequestQueue::Ticket>{b2}));
    ASSERT_EQ(sentURLs(), (URLs{"a", "b", "c", "a"}));
    EXPECT_FALSE(sent[3].cancelled());
    answer(3);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1].waiters, (std::vector<ImageRequestQueue::Ticket>{a2}));
}

// A request on its way whose last party withdraws is not cancelled while the
// turn lasts: asked for again meanwhile (a view remade, reloaded, back in its
// window), it goes on for the new party, neither cancelled nor sent twice; its
// answer coming meanwhile is handed over to nobody and ends it. Left unasked
// for, it is cancelled once, whatever withdrew meanwhile.
TEST_F(ImageRequestQueueTest, RequestWithdrawnAndAskedAgainInTheSameTurnGoesOn) {
    using URLs = std::vector<std::string>;
    using Tickets = std::vector<ImageRequestQueue::Ticket>;
    const auto a1 = ask("a");
    const auto b = ask("b");
    const auto c1 = ask("c");
    queue->withdraw(a1);
    EXPECT_FALSE(sent[0].cancelled());
    EXPECT_EQ(queue->placesTaken(), 2u) << "a keeps its place while the turn lasts";
    const auto a2 = ask("a", true);
    loop().runUntilIdle();
    EXPECT_FALSE(sent[0].cancelled());
    EXPECT_EQ(sentURLs(), (URLs{"a", "b"}));
    answer(0);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].waiters, (Tickets{a2}));
    EXPECT_EQ(sentURLs(), (URLs{"a", "b", "c"}));

    // Answered before the turn ends: the answer is handed over with nobody
    // waiting (the cache may keep it), and nothing is cancelled afterwards.
    queue->withdraw(b);
    answer(1);
    loop().runUntilIdle();
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed.back().url, "b");
    EXPECT_TRUE(handed.back().waiters.empty());
    EXPECT_FALSE(sent[1].cancelled());
    EXPECT_EQ(queue->placesTaken(), 1u) << "b's place was given back once";

    // Withdrawn, asked for and withdrawn again in one turn: cancelled once.
    ask("d");
    queue->withdraw(c1);
    const auto c2 = ask("c");
    queue->withdraw(c2);
    EXPECT_FALSE(sent[2].cancelled());
    loop().runUntilIdle();
    EXPECT_TRUE(sent[2].cancelled());
    EXPECT_EQ(sentURLs(), (URLs{"a", "b", "c", "d"}));
    EXPECT_EQ(queue->requests(), 1u);
    EXPECT_EQ(queue->placesTaken(), 1u);
    answer(2);
    EXPECT_EQ(handed.size(), 2u) << "a cancelled answer goes to nobody";
}

// An answer let go of unrun (the task that held it ended on an exception)
// fails its request: the parties waiting are told once, with nothing, the
// place goes to the next in turn, and the picture asked for again is sent again.
TEST_F(ImageRequestQueueTest, AnswerLetGoOfUnrunFailsItsRequest) {
    using URLs = std::vector<std::string>;
    const auto a1 = ask("a");
    const auto a2 = ask("a");
    ask("b");
    ask("c");
    std::thread([&] { sent[0].answer = nullptr; }).join();
    loop().runUntilIdle();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].url, "a");
    EXPECT_TRUE(handed[0].dictionary.isNil());
    EXPECT_EQ(handed[0].waiters, (std::vector<ImageRequestQueue::Ticket>{a1, a2}));
    EXPECT_EQ(sentURLs(), (URLs{"a", "b", "c"}));
    EXPECT_EQ(queue->requests(), 2u);
    ask("a");
    EXPECT_EQ(queue->waitingTurn(), (URLs{"a"}));
    answer(1);
    EXPECT_EQ(sentURLs(), (URLs{"a", "b", "c", "a"}));
    EXPECT_EQ(handed.size(), 2u);
}

} // namespace
