#pragma once

#include "Model/KVTFavoriteProducts.h"
#include "Model/KVTModelObject.h"

// The shopper's favorites as the site answers them.
class KvtFavorite : public KVTModel<KvtFavorite> {
public:
    platform::Value favoriteBrands; // as the answer gives them
    KVTList<std::shared_ptr<KVTFavoriteProducts>> favoriteProducts;

    // GETs the shopper's favorites; the block runs once on the main run loop
    // with an answer object that is never null (empty when the request failed)
    // and whether a real answer arrived, so a failed reload can keep the list
    // the shopper had (KvtFavorite+Fetch.cpp).
    using Block = std::function<void(std::shared_ptr<KvtFavorite> favorites, bool answered)>;
    static void fetchAllFavorites(Block block);

    static const KVTFieldTable<KvtFavorite>& fields() {
        static const KVTFieldTable<KvtFavorite> table{
            rawListField("FavoriteBrands", &KvtFavorite::favoriteBrands),
            listField("FavoriteProducts", &KvtFavorite::favoriteProducts),
        };
        return table;
    }
};
