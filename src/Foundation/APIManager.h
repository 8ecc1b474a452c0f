#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Core/Value.h"

// Pages through a page-layout feed of the alpha environment, one request at a
// time: each queued block receives the next page's answer. Main thread.
class APIManager {
public:
    using FeedBlock = std::function<void(const platform::Value& feed)>;

    static APIManager& defaultManager();

    // Queues the block and runs the queue.
    void getNextFeed(FeedBlock block);
    // Sends the current feed URL for the first queued block, unless a fetch is under way.
    void executeGetFeed();

    // What the next fetch sends: the feed's first page, then each answer's
    // "Layout" / "Next" / "Uri" on the same server; nullopt once a page named
    // none (or one elsewhere).
    const std::optional<std::string>& currentFeedURL() const { return feedURL_; }
    bool isFetching() const { return fetching_; }
    std::size_t queuedBlockCount() const { return queue_.size(); }

    // The feed from its first page again, with nothing queued (tests).
    void reset();

private:
    APIManager();
    static std::optional<std::string> firstPageURL();
    // The answer's next page, when it is on the feed's own server.
    static std::optional<std::string> nextPage(const std::optional<std::string>& uri);

    std::deque<FeedBlock> queue_;
    bool fetching_ = false;
    std::optional<std::string> feedURL_;
};
