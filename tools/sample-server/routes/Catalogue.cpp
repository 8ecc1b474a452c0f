// The shop's catalogue on the API server: page layouts, grid pages, product
// detail, ensembles and navigation, all built from SampleServer/Catalogue.h
// (search and its suggestions are served by the Search route file).
//
// Values are read from the raw request target, so an encoded "/" stays
// inside its segment, and queries are split the way the app writes them:
// "sort=default_sort/?tmp=npb" is one value, and a "?" that trails a value
// ("shop=abc?&take=36") is not part of it.

#include <cstdlib>
#include <map>

#include "SampleServer/Catalogue.h"
#include "SampleServer/RawTarget.h"
#include "SampleServer/Routes.h"

using sampleserver::Exchange;
using sampleserver::Site;
using sampleserver::catalogue::Catalogue;

namespace {

// The raw path's segments, each decoded.
std::vector<std::string> segments(const Exchange& ex) { return sampleserver::rawtarget::segments(ex.request.target); }

std::map<std::string, std::string> query(const Exchange& ex) { return sampleserver::rawtarget::query(ex.request.target); }

std::string value(const std::map<std::string, std::string>& q, const std::string& key, const std::string& fallback = "") {
    auto it = q.find(key);
    return it == q.end() ? fallback : it->second;
}

long number(const std::map<std::string, std::string>& q, const std::string& key, long fallback) {
    auto it = q.find(key);
    if (it == q.end() || it->second.empty()) return fallback;
    return std::strtol(it->second.c_str(), nullptr, 10);
}

void notFound(Exchange& ex, const std::string& what) {
    ex.substitutedJSON({{"Message", what + " not found"}}, 404);
}

// The one value after the route's fixed segments, when there is exactly one.
std::optional<std::string> lastSegment(const Exchange& ex, std::size_t fixed) {
    auto parts = segments(ex);
    while (parts.size() > fixed + 1 && parts.back().empty()) parts.pop_back();
    if (parts.size() != fixed + 1) return std::nullopt;
    return parts.back();
}

} // namespace

KVT_SAMPLE_ROUTES(Catalogue) {
    const auto& shop = Catalogue::shared();

    router.get(Site::API, "/api/page-layout/.*", [&shop](Exchange& ex) {
        auto page = lastSegment(ex, 2);
        auto q = query(ex);
        auto body = page ? shop.pageLayout(*page, number(q, "skip", 0), number(q, "take", 36),
                                           value(q, "sort", "default_Sort"), value(q, "view") == "all",
                                           value(q, "preview_dt"))
                         : std::nullopt;
        if (body) ex.substitutedJSON(*body);
        else notFound(ex, "Page");
    });

    router.get(Site::API, "/api/product/list/.*", [&shop](Exchange& ex) {
        auto term = lastSegment(ex, 3);
        auto q = query(ex);
        auto body = term ? shop.productList(*term, number(q, "skip", 0), number(q, "take", 36),
                                            value(q, "sort", "default_Sort"))
                         : std::nullopt;
        if (body) ex.substitutedJSON(*body);
        else notFound(ex, "List");
    });

    router.get(Site::API, "/api/product/detail/.*", [&shop](Exchange& ex) {
        auto id = lastSegment(ex, 3);
        auto body = id ? shop.productDetail(*id) : std::nullopt;
        if (body) ex.substitutedJSON(*body);
        else notFound(ex, "Product");
    });

    router.get(Site::API, "/api/ensemble/detail/.*", [&shop](Exchange& ex) {
        auto id = lastSegment(ex, 3);
        auto body = id ? shop.ensemble(*id) : std::nullopt;
        if (body) ex.substitutedJSON(*body);
        else notFound(ex, "Ensemble");
    });

    router.get(Site::API, "/api/navigation/?", [&shop](Exchange& ex) { ex.substitutedJSON(*shop.navigation("")); });

    router.get(Site::API, "/api/navigation/.+", [&shop](Exchange& ex) {
        auto link = lastSegment(ex, 2);
        auto body = link ? shop.navigation(*link) : std::nullopt;
        if (body) ex.substitutedJSON(*body);
        else notFound(ex, "Menu");
    });
}
