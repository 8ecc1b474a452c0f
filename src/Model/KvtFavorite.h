#pragma once

#include "Model/KVTFavoriteProducts.h"
#include "Model/KVTModelObject.h"

// The shopper's favorites as the site answers them.
class KvtFavorite : public KVTModel<KvtFavorite> {
public:
    platform::Value favoriteBrands; // as the answer gives them
    KVTList<std::shared_ptr<KVTFavoriteProducts>> favoriteProducts;

    // Loading lives in KvtFavorite+Fetch.cpp.

    static const KVTFieldTable<KvtFavorite>& fields() {
        static const KVTFieldTable<KvtFavorite> table{
            rawListField("FavoriteBrands", &KvtFavorite::favoriteBrands),
            listField("FavoriteProducts", &KvtFavorite::favoriteProducts),
        };
        return table;
    }
};
