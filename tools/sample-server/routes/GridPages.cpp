// The shopper's favorites on the API server, kept for the server's run: the
// list starts as the catalogue's six and follows every toggle.

#include <algorithm>
#include <mutex>

#include "SampleServer/Catalogue.h"
#include "SampleServer/Routes.h"

using sampleserver::Exchange;
using sampleserver::Site;
using sampleserver::catalogue::Catalogue;

namespace {

struct Favorites {
    std::mutex mutex;
    nlohmann::json answer; // the all-favorites body
};

void answerJSON(Exchange& ex, const nlohmann::json& body, int status = 200) {
    ex.text(ex.substitute(body.dump()), "application/json; charset=utf-8", status);
}

} // namespace

KVT_SAMPLE_ROUTES(GridPages) {
    auto favorites = std::make_shared<Favorites>();
    favorites->answer = Catalogue::shared().favorites();

    router.get(Site::API, "/account/favorites/all-favorites/?", [favorites](Exchange& ex) {
        std::lock_guard<std::mutex> lock(favorites->mutex);
        answerJSON(ex, favorites->answer);
    });

    router.post(Site::API, "/account/favorites/add-remove-favorite-product/?", [favorites](Exchange& ex) {
        std::string id = ex.param("productid");
        const auto* product = Catalogue::shared().productById(id);
        if (!product) return answerJSON(ex, {{"Message", "Product not found"}}, 404);
        std::lock_guard<std::mutex> lock(favorites->mutex);
        auto& list = favorites->answer["FavoriteProducts"];
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const nlohmann::json& entry) { return entry.value("ProductId", "") == product->id; });
        bool added = it == list.end();
        if (added) list.push_back({{"ProductId", product->id}, {"VariantId", product->id + "-1"}});
        else list.erase(it);
        answerJSON(ex, {{"favorited", added ? 1 : 0}, {"ProductId", product->id}});
    });
}
