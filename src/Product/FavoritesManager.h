#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KvtFavorite;

// The shopper's favorite product ids, kept in memory for the life of the
// process. Main thread only.
class FavoritesManager {
public:
    static FavoritesManager& sharedInstance();

    // Asks the server for every favorite; the answer replaces the list (a
    // failed request leaves an empty list). Returns at once.
    void fetchAllFavorites();
    void createFavoriteArray(const KvtFavorite& favorites);
    // Local toggle only (the page has already changed the server): removes
    // the first equal id, else appends it. Before the first answer there is
    // no list and nothing is recorded.
    void addRemoveFromArray(const std::string& productId);

    // Product ids in the server's order; none before the first answer.
    const std::optional<std::vector<std::string>>& favoriteArray() const { return favoriteArray_; }
    void setFavoriteArray(std::optional<std::vector<std::string>> list) { favoriteArray_ = std::move(list); }

private:
    FavoritesManager() = default;
    std::optional<std::vector<std::string>> favoriteArray_;
};
