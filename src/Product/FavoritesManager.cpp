/*
 * Keeps the shopper's favorite ids in memory and brings them in line with the server. A full load
 * replaces the list. A tap changes the list first and then posts the request, and the answer
 * either corrects the list or undoes the tap. An absent list means that no load has finished yet,
 * which differs from an empty list: toggles are dropped while it is absent.
 */
#include "Product/FavoritesManager.h"

#include <algorithm>

#include "Analytics/GoogleTagHelper.h"
#include "Foundation/URLConnection.h"
#include "Model/KVTFetch.h"
#include "Model/KVTProducts.h"
#include "Model/KvtFavorite.h"
#include "Platform/Core/Console.h"

FavoritesManager& FavoritesManager::sharedInstance() {
    static FavoritesManager* instance = new FavoritesManager(); // lives for the process
    return *instance;
}

void FavoritesManager::fetchAllFavorites() {
    KvtFavorite::fetchAllFavorites([](std::shared_ptr<KvtFavorite> favorites, bool answered) {
        auto& manager = FavoritesManager::sharedInstance();
        if (favorites && answered) manager.createFavoriteArray(*favorites);
        // A failed first load still starts the list, so hearts tapped afterwards are recorded.
        else if (!manager.favoriteArray_) manager.favoriteArray_.emplace();
    });
}

void FavoritesManager::createFavoriteArray(const KvtFavorite& favorites) {
    std::vector<std::string> list;
    // Null entries and products without an id are skipped, so the list can be shorter than the
    // server's.
    for (const auto& entry : favorites.favoriteProducts)
        if (entry && entry->productId) list.push_back(*entry->productId);
    favoriteArray_ = std::move(list);
}

bool FavoritesManager::isFavoriteApiWebPID(const std::string& productId) const {
    if (!favoriteArray_) return false;
    return std::find(favoriteArray_->begin(), favoriteArray_->end(), productId) != favoriteArray_->end();
}

// Calling this twice with the same id restores its membership, which is what the undo in
// applyToggleAnswer relies on. The position is not restored: toggling A in [A, B] gives [B], and
// toggling it again gives [B, A].
void FavoritesManager::addRemoveFromArray(const std::string& productId) {
    if (!favoriteArray_) return;
    auto& list = *favoriteArray_;
    auto it = std::find(list.begin(), list.end(), productId);
    if (it != list.end()) list.erase(it);
    else list.push_back(productId);
}

std::string FavoritesManager::addRemoveURL(const std::string& productId) {
    return kvtfetch::apiServer() + "/account/favorites/add-remove-favorite-product?productid=" +
           kvtfetch::queryValue(productId);
}

namespace {

// A page or raw bytes is no answer of the favorites service.
bool isServiceAnswer(const platform::Value& answer) {
    // A nil answer is no dictionary, so a request without an answer is also turned down here.
    if (!answer.isDictionary()) return false;
    return answer.objectForKey("html").isNil() && answer.objectForKey("data").isNil();
}

platform::Value lastCategoryId(const KVTProducts& product) {
    if (product.categories.empty() || !product.categories.last() || !product.categories.last()->id) return {};
    return platform::Value(*product.categories.last()->id);
}

} // namespace

// Sets membership to what the server says instead of toggling again, so a local list that was out
// of step gets corrected. If the tap removed A but the answer has "favorited" 1, A is appended
// again; with 0, every copy of A is erased. An answer without "favorited" leaves the local toggle
// standing and counts as accepted.
bool FavoritesManager::applyToggleAnswer(const std::string& productId, const platform::Value& answer) {
    if (!isServiceAnswer(answer)) {
        addRemoveFromArray(productId); // undoes the toggle made before the request
        return false;
    }
    auto favorited = answer.objectForKey("favorited");
    if (!favorited.isNil() && favoriteArray_) {
        auto& list = *favoriteArray_;
        bool listed = std::find(list.begin(), list.end(), productId) != list.end();
        if (favorited.integerValue() != 0 && !listed) list.push_back(productId);
        if (favorited.integerValue() == 0) list.erase(std::remove(list.begin(), list.end(), productId), list.end());
    }
    return true;
}

void FavoritesManager::addRemoveFavoriteApi(const KVTProducts& product, ToggleDone done) {
    const std::string identity = product.identity.value_or("");
    const std::string url = addRemoveURL(identity);
    addRemoveFromArray(identity);
    // The ids are copied out now because the callback runs after this call, when the product
    // reference may no longer be valid.
    platform::Value categoryId = lastCategoryId(product);
    platform::Value brandId = product.brand && product.brand->id ? platform::Value(*product.brand->id) : platform::Value();
    URLConnection::postHTTPSRequestForURL(
        url, std::nullopt, std::nullopt,
        [identity, categoryId, brandId, done = std::move(done)](const platform::Value& answer) {
            platform::Console::log("Webpid " + identity);
            bool accepted = FavoritesManager::sharedInstance().applyToggleAnswer(identity, answer);
            if (accepted) {
                bool added = answer.objectForKey("favorited").integerValue() != 0;
                // The app delegate's hub.
                if (auto tags = GoogleTagHelper::shared())
                    tags->trackFavorite(1, static_cast<std::int32_t>(platform::Value(identity).intValue()), added,
                                        categoryId, brandId);
            }
            // Runs last, so the caller already sees the corrected or restored list.
            if (done) done(accepted);
        });
}
