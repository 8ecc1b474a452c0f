#pragma once

// What the model fetches share: how a value is put into a URL, whether an
// answer really arrived, and the one way every fetch sends and completes.

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Core/Value.h"

namespace kvtfetch {

// A value the shopper, a link or a page supplies, put in as exactly one path
// segment: percent-encoded so that it can neither add segments nor start the
// query. "." and ".." would move to another path and give nothing. Letters,
// digits and the server's own ids come out unchanged.
std::optional<std::string> pathSegment(std::string_view value);
// The same for one query value: it cannot start another parameter or a fragment.
std::string queryValue(std::string_view value);

// A page, product or menu id as a link gave it may bring the link's query
// along ("id.1100?cm_mmc=spring"): the id alone is the path segment, and the
// query is kept as the link wrote it, made safe to send ("" when none).
// nullopt when the id cannot be one segment.
struct LinkTerm {
    std::string segment;
    std::string query;
};
std::optional<LinkTerm> linkTerm(std::string_view value);

// The names of a URL's query items (all of a bare query's when it has no
// "?"), decoded and in lower case, as the site reads them.
std::vector<std::string> queryNames(std::string_view urlOrQuery);
// A link's query without the items that carry one of those names: a key the
// app sets on a request is the app's, whatever the link says. Empty items go too.
std::string queryLeavingOut(std::string_view query, const std::vector<std::string>& names);
// A page id that brought no query of its own takes the one `from` brought:
// a grid refetched under a filter keeps the query of the link it came from.
std::string withLinkQueryOf(const std::string& pageId, std::string_view from);

// Products per page: 12 on a phone, 36 on a tablet.
long pageTake();
// The API server's base ("(null)" while none is set, as a format would print it).
std::string apiServer();

// The session's deep-link query, which page-layout and product-detail URLs
// carry when it has 2 characters or more. The shell owns that state; until it
// installs a source the query is empty.
void setDeepLinkQuerySource(std::function<std::string()> source);
std::string deepLinkQuery();

// True when the response is a dictionary holding at least one of the model's
// own keys: an empty answer, an error page, raw bytes or another JSON object
// are no answer for that model.
template <class M>
bool carriesKeysOf(const platform::Value& response) {
    if (!response.isDictionary()) return false;
    for (const auto& field : M::fields())
        if (!field.key.empty() && !response.objectForKey(field.key).isNil()) return true;
    return false;
}

// Says on one line that the answer of `url` could not be built in the memory left.
void reportAnswerTooLargeToBuild(const std::string& url);

// Calls the block on the main run loop without sending anything.
void completeWithoutRequest(std::function<void()> completion);
// GETs the URL and hands the response to `done` on the main run loop.
void get(const std::string& url, std::function<void(const platform::Value&)> done);

// Sends the URL (or, without one, nothing) and calls the block once on the
// main run loop with the model built from the answer, an empty one when the
// request failed or its model could not be built in the memory left, and
// whether a real answer arrived. `prepare` runs on the model before the block
// sees it.
template <class M>
void fetchModel(const std::optional<std::string>& url,
                std::function<void(std::shared_ptr<M>, bool answered)> block,
                std::function<void(M&)> prepare = {}) {
    auto finish = [url = url.value_or(""), block = std::move(block),
                   prepare = std::move(prepare)](const platform::Value& response) {
        std::shared_ptr<M> model;
        bool answered = false;
        try {
            model = M::modelObjectWithDictionary(response);
            if (prepare) prepare(*model);
            answered = carriesKeysOf<M>(response);
        } catch (const std::bad_alloc&) {
            // What was built is gone by now: the empty model fits.
            reportAnswerTooLargeToBuild(url);
            model = M::modelObjectWithDictionary(platform::Value());
            if (prepare) prepare(*model);
        }
        if (block) block(model, answered);
    };
    if (!url) {
        completeWithoutRequest([finish] { finish(platform::Value()); });
        return;
    }
    get(*url, finish);
}

} // namespace kvtfetch
