#include "Product/FavoritesManager.h"

#include <algorithm>

#include "Model/KvtFavorite.h"

FavoritesManager& FavoritesManager::sharedInstance() {
    static FavoritesManager* instance = new FavoritesManager(); // lives for the process
    return *instance;
}

void FavoritesManager::fetchAllFavorites() {
    KvtFavorite::fetchAllFavorites([](std::shared_ptr<KvtFavorite> favorites, bool) {
        if (favorites) FavoritesManager::sharedInstance().createFavoriteArray(*favorites);
    });
}

void FavoritesManager::createFavoriteArray(const KvtFavorite& favorites) {
    std::vector<std::string> list;
    for (const auto& entry : favorites.favoriteProducts)
        if (entry && entry->productId) list.push_back(*entry->productId);
    favoriteArray_ = std::move(list);
}

void FavoritesManager::addRemoveFromArray(const std::string& productId) {
    if (!favoriteArray_) return;
    auto& list = *favoriteArray_;
    auto it = std::find(list.begin(), list.end(), productId);
    if (it != list.end()) list.erase(it);
    else list.push_back(productId);
}
