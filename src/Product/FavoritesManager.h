#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"

class KvtFavorite;
class KVTProducts;

// The shopper's favorite product ids, kept in memory for the life of the
// process. Main thread only.
class FavoritesManager {
public:
    static FavoritesManager& sharedInstance();

    // Asks the server for every favorite; an answer replaces the list, a
    // failed request keeps the one the shopper had (an empty one when there
    // was none yet). Returns at once.
    void fetchAllFavorites();
    void createFavoriteArray(const KvtFavorite& favorites);
    // Exact comparison; NO before the first answer.
    bool isFavoriteApiWebPID(const std::string& productId) const;
    // Local toggle only (the page has already changed the server): removes
    // the first equal id, else appends it. Before the first answer there is
    // no list and nothing is recorded.
    void addRemoveFromArray(const std::string& productId);

    // Toggles the product locally at once, then on the server. `done` runs on
    // the main run loop with whether the server took the toggle; when it did
    // not (no answer), the local toggle has been undone and no tag was sent.
    using ToggleDone = std::function<void(bool accepted)>;
    void addRemoveFavoriteApi(const KVTProducts& product, ToggleDone done = {});
    // "%@/account/favorites/add-remove-favorite-product?productid=%@", the id as one query value.
    static std::string addRemoveURL(const std::string& productId);
    // Applies the server's answer to a toggle of the id; false when the
    // answer is none at all (then the local toggle is undone).
    bool applyToggleAnswer(const std::string& productId, const platform::Value& answer);

    // Product ids in the server's order; none before the first answer.
    const std::optional<std::vector<std::string>>& favoriteArray() const { return favoriteArray_; }
    void setFavoriteArray(std::optional<std::vector<std::string>> list) { favoriteArray_ = std::move(list); }

private:
    FavoritesManager() = default;
    std::optional<std::vector<std::string>> favoriteArray_;
};
