/*
 * Requests suggestions for a text and turns the response into the arguments of the caller's block.
 */
#include "Model/KVTFetch.h"
#include "Model/KVTFetchURLs.h"
#include "Model/KVTSuggestiveSearch.h"

void KVTSuggestiveSearch::fetchSuggestiveSearch(const std::string& text, Block block) {
    auto url = kvtfetch::suggestiveSearchURL(text);
    auto finish = [block = std::move(block)](const platform::Value& response) {
        if (!block) return;
        // Nothing came back: no model, and the screen keeps what it shows.
        if (response.isNil()) {
            block(nullptr, false);
            return;
        }
        block(modelObjectWithDictionary(response), kvtfetch::carriesKeysOf<KVTSuggestiveSearch>(response));
    };
    if (!url) {
        // Without a URL the block still gets its call: the nil value takes the same branch as a
        // request that brought nothing back.
        kvtfetch::completeWithoutRequest([finish] { finish(platform::Value()); });
        return;
    }
    kvtfetch::get(*url, finish);
}
