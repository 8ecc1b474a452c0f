#pragma once

#include "Model/KVTModelObject.h"

// Customer rating of a product card.
class KVTRating : public KVTModel<KVTRating> {
public:
    double average = 0; // stars
    double count = 0;   // number of ratings

    static const KVTFieldTable<KVTRating>& fields() {
        static const KVTFieldTable<KVTRating> table{
            numberField("Average", &KVTRating::average),
            numberField("Count", &KVTRating::count),
        };
        return table;
    }
};
