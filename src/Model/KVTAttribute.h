/*
 * Maps the keys "Id" and "Name" to two optional texts, which stay empty in a new object until
 * something is read.
 */
#pragma once

#include "Model/KVTModelObject.h"

// A product's brand.
class KVTAttribute : public KVTModel<KVTAttribute> {
public:
    std::optional<std::string> id;
    std::optional<std::string> name;

    static const KVTFieldTable<KVTAttribute>& fields() {
        static const KVTFieldTable<KVTAttribute> table{
            textField("Id", &KVTAttribute::id),
            textField("Name", &KVTAttribute::name),
        };
        return table;
    }
};
