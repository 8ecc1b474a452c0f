#pragma once

#include "Model/KVTModelObject.h"

// One entry of a category chain (page layout, filter list) or of a product's categories.
class KVTCategory : public KVTModel<KVTCategory> {
public:
    std::optional<std::string> id;
    std::optional<std::string> name;

    static const KVTFieldTable<KVTCategory>& fields() {
        static const KVTFieldTable<KVTCategory> table{
            textField("Id", &KVTCategory::id),
            textField("Name", &KVTCategory::name),
        };
        return table;
    }
};
