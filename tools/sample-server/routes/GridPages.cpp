// The shopper's favorites on the API server, kept for the server's run (the
// list starts as the catalogue's six and follows every toggle), and the
// filters that a grid's or a search's filter term leaves.

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

#include "SampleServer/Catalogue.h"
#include "SampleServer/Routes.h"

using sampleserver::Exchange;
using sampleserver::Site;
using sampleserver::catalogue::Catalogue;

namespace {

// Keeps one list of favorites for the whole server process and answers filter requests from the
// catalogue. The route function makes a single Favorites object, and the handlers that list, show,
// toggle and reset favorites share it, so a toggle shows in the next listing or page. The mutex
// guards the answer: a handler holds it for as long as it reads or changes the JSON. The two
// filter routes keep no state; they decode the last path segment and pass it to the catalogue.
struct Favorites {
    std::mutex mutex;
    nlohmann::json answer; // the all-favorites body
};

// The one value after the route's fixed segments, decoded; the raw target
// keeps an encoded "/" inside its segment.
std::optional<std::string> lastSegment(const Exchange& ex, const std::string& prefix) {
    // Without a "?" find gives npos, and substr then keeps the whole target.
    std::string path = ex.request.target.substr(0, ex.request.target.find('?'));
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    std::string raw = path.substr(prefix.size());
    // Checked before decoding, so "a/b" and a trailing "/" are refused while "a%2Fb" passes and
    // comes out as "a/b". An empty rest is still a value, the empty string.
    if (raw.find('/') != std::string::npos) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Both digits must be present and hexadecimal, which also keeps stoi from throwing. An
        // incomplete escape such as "%2" at the end, or "%zz", is copied as it stands.
        if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
            out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

} // namespace

KVT_SAMPLE_ROUTES(GridPages) {
    // Each handler captures its own copy of this pointer, which keeps the state alive after this
    // function returns.
    auto favorites = std::make_shared<Favorites>();
    favorites->answer = Catalogue::shared().favorites();

    router.get(Site::API, "/account/favorites/all-favorites/?", [favorites](Exchange& ex) {
        std::lock_guard<std::mutex> lock(favorites->mutex);
        ex.substitutedJSON(favorites->answer);
    });

    // The shopper's favorites page lists the favorites this run holds.
    router.get(Site::API, "/account/favorites/?", [favorites](Exchange& ex) {
        const auto& shop = Catalogue::shared();
        std::string items;
        {
            // The lock covers only the walk over the list; the page is put together from the local
            // string after it is released.
            std::lock_guard<std::mutex> lock(favorites->mutex);
            for (const auto& entry : favorites->answer["FavoriteProducts"]) {
                const auto* p = shop.productById(entry.value("ProductId", ""));
                // An entry whose id the catalogue does not know gets no row, so the empty-list
                // text below depends on the rows written, not on the number of entries.
                if (!p) continue;
                const std::string price = sampleserver::catalogue::money(p->priceCents);
                items += "<li><a href=\"{apiBase}/products/" + p->slug + "/" + p->id + "\">" + sampleserver::escapeMarkup(p->name) +
                         "</a> " + sampleserver::escapeMarkup(price) + "</li>\n";
            }
        }
        std::string body = "<h1>My Favorites</h1>\n";
        body += items.empty() ? "<p>You have no favorites yet.</p>\n" : "<ul>\n" + items + "</ul>\n";
        body += "<ul>\n<li><a href=\"kvt://KVTWebView.FavoritesReset/\">Refresh favorites</a></li>\n"
                "<li><a href=\"kvt://KVTWebView.PopToRoot/\">Keep shopping</a></li>\n</ul>\n";
        // Substitution runs over the finished page, filling in the {apiBase} left in each product
        // link.
        ex.text(ex.substitute("<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>My Favorites</title></head>\n<body>\n" +
                              body + "</body>\n</html>\n"),
                "text/html; charset=utf-8");
    });

    router.get(Site::API, "/api/page-layout-filters/.*", [](Exchange& ex) {
        auto term = lastSegment(ex, "/api/page-layout-filters/");
        auto body = term ? Catalogue::shared().pageFilters(*term) : std::nullopt;
        if (body) ex.substitutedJSON(*body);
        else ex.substitutedJSON({{"Message", "Filters not found"}}, 404);
    });

    router.get(Site::API, "/api/search-filters/.*", [](Exchange& ex) {
        auto term = lastSegment(ex, "/api/search-filters/");
        if (!term) return ex.substitutedJSON({{"Message", "Filters not found"}}, 404);
        ex.substitutedJSON(Catalogue::shared().searchFilters(*term, ex.param("store")));
    });

    // Tests: back to the catalogue's six favorites.
    router.any("/test/favorites/reset", [favorites](Exchange& ex) {
        {
            std::lock_guard<std::mutex> lock(favorites->mutex);
            favorites->answer = Catalogue::shared().favorites();
        }
        ex.json({{"reset", true}});
    });

    router.post(Site::API, "/account/favorites/add-remove-favorite-product/?", [favorites](Exchange& ex) {
        std::string id = ex.param("productid");
        const auto* product = Catalogue::shared().productById(id);
        if (!product) return ex.substitutedJSON({{"Message", "Product not found"}}, 404);
        // Held to the end of the handler, so that finding the entry and changing the list are one
        // step and two toggles cannot interleave.
        std::lock_guard<std::mutex> lock(favorites->mutex);
        auto& list = favorites->answer["FavoriteProducts"];
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const nlohmann::json& entry) { return entry.value("ProductId", "") == product->id; });
        // Worked out before the list changes, since adding or erasing can invalidate the iterator.
        // Posting the same product twice restores its membership: an absent one is appended and
        // answered with favorited 1, then erased and answered with 0.
        bool added = it == list.end();
        if (added) list.push_back({{"ProductId", product->id}, {"VariantId", product->id + "-1"}});
        else list.erase(it);
        ex.substitutedJSON({{"favorited", added ? 1 : 0}, {"ProductId", product->id}});
    });
}
