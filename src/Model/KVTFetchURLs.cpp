#include "Model/KVTFetchURLs.h"

#include <cctype>

#include "Foundation/KVTFacadeAppSettings.h"
#include "Model/KVTFetch.h"
#include "Platform/Net/URL.h"

namespace kvtfetch {

namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The paging values arrive as decimal text from the server or the grid screen.
std::string pagingQuery(const std::string& nextSkip, const std::string& nextTake, const std::string& sort) {
    return "take=" + queryValue(nextTake) + "&skip=" + queryValue(nextSkip) + "&sort=" + queryValue(sort);
}

// A query as a link wrote it, made safe to send: its escapes and separators
// stay, anything that could end or break the URL is escaped.
std::string queryAsWritten(std::string_view query) {
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    for (std::size_t i = 0; i < query.size(); ++i) {
        if (query[i] == '%' && i + 2 < query.size() && hex(query[i + 1]) && hex(query[i + 2])) {
            out += query.substr(i, 3);
            i += 2;
            continue;
        }
        out += platform::URL::percentEncode(query.substr(i, 1), "!$&'()*+,;=:@/?");
    }
    return out;
}

} // namespace

std::string convertedPageId(const std::string& pageId) { return replaceAll(pageId, "id:", "id."); }

std::string sortOrDefault(const std::optional<std::string>& sort) {
    return sort && !sort->empty() ? *sort : std::string("default_Sort");
}

std::optional<std::string> pageLayoutURL(const std::string& pageId, const std::optional<std::string>& sort,
                                         bool isViewEqualAll) {
    // A page id from a link may bring the link's query along: only the id is
    // the path, the query stays a query.
    const auto mark = pageId.find('?');
    auto page = pathSegment(std::string_view(pageId).substr(0, mark));
    if (!page) return std::nullopt;
    std::string url = apiServer() + "/api/page-layout/" + *page + "?skip=0&take=" + std::to_string(pageTake()) +
                      "&sort=" + queryValue(sortOrDefault(sort)) + (isViewEqualAll ? "&view=all" : "");
    if (mark != std::string::npos && mark + 1 < pageId.size())
        url += "&" + queryAsWritten(std::string_view(pageId).substr(mark + 1));
    std::string query = deepLinkQuery();
    if (query.size() >= 2) url += "&" + query;
    return LayoutApiBuilder::buildLayoutApiUrl(url);
}

std::optional<std::string> searchGridURL(const std::string& searchTerm, const std::string& filterTerm,
                                         const std::optional<std::string>& sort) {
    auto term = pathSegment(searchTerm);
    if (!term) return std::nullopt;
    return apiServer() + "/api/search/" + *term + "?store=" + queryValue(filterTerm) +
           "&skip=0&take=" + std::to_string(pageTake()) + "&sort=" + queryValue(sortOrDefault(sort));
}

std::optional<std::string> moreProductsURL(const std::string& term, const std::string& nextSkip,
                                           const std::string& nextTake, const std::string& sort, bool isSearch,
                                           const std::string& filterTerm) {
    auto segment = pathSegment(term);
    if (!segment) return std::nullopt;
    if (isSearch)
        // The site reads the store value with the "?" that follows it.
        return apiServer() + "/api/search-products/" + *segment + "?shop=" + queryValue(filterTerm) + "?&" +
               pagingQuery(nextSkip, nextTake, sort);
    return apiServer() + "/api/product/list/" + *segment + "?" + pagingQuery(nextSkip, nextTake, sort);
}

std::optional<std::string> specialProductURL(const std::string& listName, const std::string& nextSkip,
                                             const std::string& nextTake, const std::string& sort) {
    auto segment = pathSegment(listName);
    if (!segment) return std::nullopt;
    return apiServer() + "/api/product/list/" + *segment + "?" + pagingQuery(nextSkip, nextTake, sort);
}

std::optional<std::string> moreSearchProductsURL(const std::string& term, const std::string& nextSkip,
                                                 const std::string& nextTake, const std::string& sort) {
    auto segment = pathSegment(term);
    if (!segment) return std::nullopt;
    return apiServer() + "/api/search-products/" + *segment + "?" + pagingQuery(nextSkip, nextTake, sort);
}

std::optional<std::string> productDetailURL(const std::string& pid) {
    // A deep link's term may bring its own query: only the id is one segment.
    const auto mark = pid.find('?');
    auto segment = pathSegment(pid.substr(0, mark));
    if (!segment) return std::nullopt;
    std::string url = apiServer() + "/api/product/detail/" + *segment;
    std::string ownQuery = mark == std::string::npos ? "" : queryAsWritten(pid.substr(mark + 1));
    if (!ownQuery.empty()) url += "?" + ownQuery;
    std::string query = deepLinkQuery();
    if (query.size() >= 2) url += (ownQuery.empty() ? "?" : "&") + query;
    return url;
}

std::optional<std::string> ensembleDetailURL(const std::string& ensembleId) {
    auto segment = pathSegment(ensembleId);
    if (!segment) return std::nullopt;
    return apiServer() + "/api/ensemble/detail/" + *segment;
}

std::string allFavoritesURL() { return apiServer() + "/account/favorites/all-favorites"; }

std::optional<std::string> drillDownURL(const std::optional<std::string>& link) {
    if (!link || link->empty()) return apiServer() + "/api/navigation";
    auto segment = pathSegment(*link);
    if (!segment) return std::nullopt;
    return apiServer() + "/api/navigation/" + *segment;
}

std::optional<std::string> suggestiveSearchURL(const std::string& text) {
    auto segment = pathSegment(text);
    if (!segment) return std::nullopt;
    return apiServer() + "/api/search-suggestive/" + *segment + "/";
}

} // namespace kvtfetch
