/*
 * Builds the request URLs of the model fetches on the API server's base. Ids that may carry a
 * link's query go through linkTerm, and the shopper's text goes through pathSegment. A value that
 * cannot be one segment gives nullopt, which fetchModel completes without a request. A link's
 * query joins a URL only after the names the app sets there have been taken out of it.
 */
#include "Model/KVTFetchURLs.h"

#include "Foundation/KVTFacadeAppSettings.h"
#include "Model/KVTFetch.h"

namespace kvtfetch {

namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is not itself replaced. `from`
    // must not be empty: it would match at every position and the loop would not end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The paging values arrive as decimal text from the server or the grid screen.
std::string pagingQuery(const std::string& nextSkip, const std::string& nextTake, const std::string& sort) {
    return "take=" + queryValue(nextTake) + "&skip=" + queryValue(nextSkip) + "&sort=" + queryValue(sort);
}

// A link's own query after the given separator, without the keys the app's
// own URL (or query) already sets: the server reads the last of two values,
// and the app's paging, sort and view are never the link's to change.
std::string linkQuery(const LinkTerm& term, const char* separator, std::string_view own = {}) {
    // Against the paging query, a link's "skip=5&cm=x" keeps only "cm=x", since "skip" is among
    // the app's names.
    const std::string query = queryLeavingOut(term.query, queryNames(own));
    // The separator comes only with a query, so nothing left over means no stray "?" or "&" at the
    // end.
    return query.empty() ? std::string() : separator + query;
}

} // namespace

// For example "id:1100" becomes "id.1100"; an id without "id:" comes back unchanged.
std::string convertedPageId(const std::string& pageId) { return replaceAll(pageId, "id:", "id."); }

std::string sortOrDefault(const std::optional<std::string>& sort) {
    return sort && !sort->empty() ? *sort : std::string("default_Sort");
}

std::optional<std::string> pageLayoutURL(const std::string& pageId, const std::optional<std::string>& sort,
                                         bool isViewEqualAll) {
    auto page = linkTerm(pageId);
    if (!page) return std::nullopt;
    // Runs twice: first without the link's query, to learn which names the finished URL sets, then
    // with what remains of that query. Names are read from the result of buildLayoutApiUrl, so any
    // it sets count as well.
    auto build = [&](const std::string& fromLink) {
        std::string url = apiServer() + "/api/page-layout/" + page->segment + "?skip=0&take=" +
                          std::to_string(pageTake()) + "&sort=" + queryValue(sortOrDefault(sort)) +
                          (isViewEqualAll ? "&view=all" : "") + fromLink;
        // Read in both passes, so a name set by the deep link also wins over the same name in the
        // page's link.
        std::string query = deepLinkQuery();
        if (query.size() >= 2) url += "&" + query;
        return LayoutApiBuilder::buildLayoutApiUrl(url);
    };
    // The app's own URL first: whatever it sets, the link's query leaves out.
    return build(linkQuery(*page, "&", build("")));
}

std::optional<std::string> searchGridURL(const std::string& searchTerm, const std::string& filterTerm,
                                         const std::optional<std::string>& sort) {
    // Encoded whole, unlike a page id: a "?" the shopper typed becomes "%3F" and stays part of the
    // term.
    auto term = pathSegment(searchTerm);
    if (!term) return std::nullopt;
    return apiServer() + "/api/search/" + *term + "?store=" + queryValue(filterTerm) +
           "&skip=0&take=" + std::to_string(pageTake()) + "&sort=" + queryValue(sortOrDefault(sort));
}

std::optional<std::string> moreProductsURL(const std::string& term, const std::string& nextSkip,
                                           const std::string& nextTake, const std::string& sort, bool isSearch,
                                           const std::string& filterTerm) {
    if (isSearch) {
        // A search term is the shopper's text, "?" included.
        auto segment = pathSegment(term);
        if (!segment) return std::nullopt;
        // The site reads the store value with the "?" that follows it.
        return apiServer() + "/api/search-products/" + *segment + "?shop=" + queryValue(filterTerm) + "?&" +
               pagingQuery(nextSkip, nextTake, sort);
    }
    // The grid's page id, as its first page was asked for.
    auto page = linkTerm(term);
    if (!page) return std::nullopt;
    // Serves twice, as the URL's paging and as the list of names the link may not set. With take
    // 12, skip 24 and sort "a", the term "id.7?skip=5&cm=x" ends in
    // "id.7?take=12&skip=24&sort=a&cm=x".
    const std::string paging = pagingQuery(nextSkip, nextTake, sort);
    return apiServer() + "/api/product/list/" + page->segment + "?" + paging + linkQuery(*page, "&", paging);
}

std::optional<std::string> specialProductURL(const std::string& listName, const std::string& nextSkip,
                                             const std::string& nextTake, const std::string& sort) {
    auto list = linkTerm(listName);
    if (!list) return std::nullopt;
    // The resulting URL is the one moreProductsURL gives for the same values when isSearch is
    // false.
    const std::string paging = pagingQuery(nextSkip, nextTake, sort);
    return apiServer() + "/api/product/list/" + list->segment + "?" + paging + linkQuery(*list, "&", paging);
}

std::optional<std::string> moreSearchProductsURL(const std::string& term, const std::string& nextSkip,
                                                 const std::string& nextTake, const std::string& sort) {
    // The term is encoded whole as in the search branch of moreProductsURL, but this URL carries
    // no "shop" value.
    auto segment = pathSegment(term);
    if (!segment) return std::nullopt;
    return apiServer() + "/api/search-products/" + *segment + "?" + pagingQuery(nextSkip, nextTake, sort);
}

std::optional<std::string> productDetailURL(const std::string& pid) {
    auto product = linkTerm(pid);
    if (!product) return std::nullopt;
    std::string url = apiServer() + "/api/product/detail/" + product->segment;
    std::string query = deepLinkQuery();
    // Cleared before the link's query is filtered, so a deep-link query too short to be sent
    // cannot remove items from the link.
    if (query.size() < 2) query.clear();
    const std::string fromLink = linkQuery(*product, "?", query);
    url += fromLink;
    // The separator depends on whether the link already opened the query: with the deep link
    // "a=1", "id.5?cm=x" ends in "id.5?cm=x&a=1" and plain "id.5" in "id.5?a=1".
    if (!query.empty()) url += (fromLink.empty() ? "?" : "&") + query;
    return url;
}

std::optional<std::string> ensembleDetailURL(const std::string& ensembleId) {
    auto ensemble = linkTerm(ensembleId);
    // No app names are passed to linkQuery below, so the link's query goes along whole except for
    // empty items.
    if (!ensemble) return std::nullopt;
    return apiServer() + "/api/ensemble/detail/" + ensemble->segment +
           linkQuery(*ensemble, "?");
}

std::string allFavoritesURL() { return apiServer() + "/account/favorites/all-favorites"; }

std::optional<std::string> drillDownURL(const std::optional<std::string>& link) {
    // The root has to be settled before linkTerm, which would turn an empty link into an empty
    // segment and leave a trailing "/".
    if (!link || link->empty()) return apiServer() + "/api/navigation";
    auto entry = linkTerm(*link);
    if (!entry) return std::nullopt;
    return apiServer() + "/api/navigation/" + entry->segment + linkQuery(*entry, "?");
}

std::optional<std::string> suggestiveSearchURL(const std::string& text) {
    // Keeps typed text such as "a/b" in one segment, as "a%2Fb", ahead of the closing "/".
    auto segment = pathSegment(text);
    if (!segment) return std::nullopt;
    return apiServer() + "/api/search-suggestive/" + *segment + "/";
}

} // namespace kvtfetch
