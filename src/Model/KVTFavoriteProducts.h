/*
 * Describes one favorite by two optional texts, its product id and variant id, each tied to its
 * answer key by a field table built once and shared.
 */
#pragma once

#include "Model/KVTModelObject.h"

// One favorite of the all-favorites answer.
class KVTFavoriteProducts : public KVTModel<KVTFavoriteProducts> {
public:
    std::optional<std::string> productId;
    std::optional<std::string> variantId;

    static const KVTFieldTable<KVTFavoriteProducts>& fields() {
        static const KVTFieldTable<KVTFavoriteProducts> table{
            textField("ProductId", &KVTFavoriteProducts::productId),
            textField("VariantId", &KVTFavoriteProducts::variantId),
        };
        return table;
    }
};
