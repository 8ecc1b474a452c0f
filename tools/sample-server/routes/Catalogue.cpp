// The shop's catalogue on the API server: page layouts, grid pages, search,
// product detail, ensembles, navigation and suggestions, all
// built from SampleServer/Catalogue.h.
//
// Values are read from the raw request target, so an encoded "/" stays
// inside its segment, and queries are split the way the app writes them:
// "sort=default_sort/?tmp=npb" is one value, and a "?" that trails a value
// ("shop=abc?&take=36") is not part of it.

#include <cstdlib>
#include <map>

#include "SampleServer/Catalogue.h"
#include "SampleServer/Routes.h"

using sampleserver::Exchange;
using sampleserver::Site;
using sampleserver::catalogue::Catalogue;

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The raw path's segments, each decoded.
std::vector<std::string> segments(const Exchange& ex) {
    const std::string& target = ex.request.target;
    std::string path = target.substr(0, target.find('?'));
    std::vector<std::string> out;
    std::size_t start = 1;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        out.push_back(decoded(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

std::map<std::string, std::string> query(const Exchange& ex) {
    std::map<std::string, std::string> out;
    const std::string& target = ex.request.target;
    auto mark = target.find('?');
    if (mark == std::string::npos) return out;
    std::string q = target.substr(mark + 1);
    std::size_t start = 0;
    while (start <= q.size()) {
        auto amp = q.find('&', start);
        std::string pair = q.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        auto eq = pair.find('=');
        if (!pair.empty()) {
            std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
            if (!value.empty() && value.back() == '?') value.pop_back();
            out[decoded(pair.substr(0, eq))] = decoded(value);
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

std::string value(const std::map<std::string, std::string>& q, const std::string& key, const std::string& fallback = "") {
    auto it = q.find(key);
    return it == q.end() ? fallback : it->second;
}

long number(const std::map<std::string, std::string>& q, const std::string& key, long fallback) {
    auto it = q.find(key);
    if (it == q.end() || it->second.empty()) return fallback;
    return std::strtol(it->second.c_str(), nullptr, 10);
}

void answer(Exchange& ex, const nlohmann::json& body) {
    ex.text(ex.substitute(body.dump()), "application/json; charset=utf-8");
}

void notFound(Exchange& ex, const std::string& what) {
    ex.text(ex.substitute(nlohmann::json{{"Message", what + " not found"}}.dump()),
            "application/json; charset=utf-8", 404);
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
        if (body) answer(ex, *body);
        else notFound(ex, "Page");
    });

    router.get(Site::API, "/api/product/list/.*", [&shop](Exchange& ex) {
        auto term = lastSegment(ex, 3);
        auto q = query(ex);
        auto body = term ? shop.productList(*term, number(q, "skip", 0), number(q, "take", 36),
                                            value(q, "sort", "default_Sort"))
                         : std::nullopt;
        if (body) answer(ex, *body);
        else notFound(ex, "List");
    });

    router.get(Site::API, "/api/search/.*", [&shop](Exchange& ex) {
        auto term = lastSegment(ex, 2);
        auto q = query(ex);
        if (!term) return notFound(ex, "Search");
        answer(ex, shop.search(*term, value(q, "store"), number(q, "skip", 0), number(q, "take", 36),
                               value(q, "sort", "default_Sort")));
    });

    router.get(Site::API, "/api/search-products/.*", [&shop](Exchange& ex) {
        auto term = lastSegment(ex, 2);
        auto q = query(ex);
        if (!term) return notFound(ex, "Search");
        answer(ex, shop.searchProducts(*term, value(q, "shop"), number(q, "skip", 0), number(q, "take", 36),
                                       value(q, "sort", "default_Sort")));
    });

    router.get(Site::API, "/api/product/detail/.*", [&shop](Exchange& ex) {
        auto id = lastSegment(ex, 3);
        auto body = id ? shop.productDetail(*id) : std::nullopt;
        if (body) answer(ex, *body);
        else notFound(ex, "Product");
    });

    router.get(Site::API, "/api/ensemble/detail/.*", [&shop](Exchange& ex) {
        auto id = lastSegment(ex, 3);
        auto body = id ? shop.ensemble(*id) : std::nullopt;
        if (body) answer(ex, *body);
        else notFound(ex, "Ensemble");
    });

    router.get(Site::API, "/api/navigation/?", [&shop](Exchange& ex) { answer(ex, *shop.navigation("")); });

    router.get(Site::API, "/api/navigation/.+", [&shop](Exchange& ex) {
        auto link = lastSegment(ex, 2);
        auto body = link ? shop.navigation(*link) : std::nullopt;
        if (body) answer(ex, *body);
        else notFound(ex, "Menu");
    });

    router.get(Site::API, "/api/search-suggestive/.*", [&shop](Exchange& ex) {
        auto text = lastSegment(ex, 2);
        if (!text) return notFound(ex, "Suggestions");
        answer(ex, shop.suggestions(*text));
    });
}
