/*
 * Hands out a paged feed to queued callbacks, one page per callback in the order they were queued.
 * getNextFeed queues a block and executeGetFeed sends the request; the answer moves feedURL_ on,
 * calls the block and starts the next one. fetching_ keeps requests from overlapping, which
 * matters because each page's address comes from the answer before it.
 */
#include "Foundation/APIManager.h"

#include "Foundation/URLConnection.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Net/URL.h"

using platform::Value;

namespace {
std::optional<std::string> setting(const char* path) {
    // An empty setting counts as missing, so firstPageURL gives no address rather than a
    // half-built one.
    std::string value = platform::Configuration::shared().string(path);
    return value.empty() ? std::nullopt : std::optional<std::string>(value);
}
} // namespace

APIManager& APIManager::defaultManager() {
    static auto* manager = new APIManager(); // lives for the process
    return *manager;
}

APIManager::APIManager() : feedURL_(firstPageURL()) {}

std::optional<std::string> APIManager::firstPageURL() {
    auto server = setting("environments.ALPHA.api");
    auto path = setting("feedPaging.path");
    if (!server || !path) return std::nullopt;
    return *server + "/" + *path;
}

std::optional<std::string> APIManager::nextPage(const std::optional<std::string>& uri) {
    // The feed's credentials go with every page: only pages of the feed's own
    // server are followed.
    auto first = firstPageURL();
    if (!uri || !first || !platform::URL(*uri).sameOrigin(platform::URL(*first))) return std::nullopt;
    return uri;
}

void APIManager::reset() {
    queue_.clear();
    fetching_ = false;
    feedURL_ = firstPageURL();
}

void APIManager::getNextFeed(FeedBlock block) {
    queue_.push_back(std::move(block));
    executeGetFeed();
}

void APIManager::executeGetFeed() {
    if (fetching_ || queue_.empty()) return;
    FeedBlock block = std::move(queue_.front());
    queue_.pop_front();
    fetching_ = true;
    // The callback can capture this because defaultManager's instance is never deleted.
    URLConnection::sendRequestForURL(
        feedURL_, setting("feedPaging.username"), setting("feedPaging.password"), std::nullopt,
        std::nullopt, std::nullopt, [this, block = std::move(block)](const Value& feed) {
            // A failed request keeps the page, so the next block asks for it again.
            if (feed.isDictionary())
                feedURL_ = nextPage(
                    feed.objectOrNilForKey("Layout").objectOrNilForKey("Next").objectOrNilForKey("Uri").stringOrNil());
            // Cleared before the block runs, so a block that calls getNextFeed starts the next
            // request at once. The executeGetFeed call below then finds fetching_ set and returns.
            fetching_ = false;
            if (block) block(feed);
            executeGetFeed();
        });
}
