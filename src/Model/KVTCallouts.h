/*
 * Holds a single optional text, tied to the key "Type" through a field table built once.
 */
#pragma once

#include "Model/KVTModelObject.h"

class KVTCallouts : public KVTModel<KVTCallouts> {
public:
    std::optional<std::string> type;

    static const KVTFieldTable<KVTCallouts>& fields() {
        static const KVTFieldTable<KVTCallouts> table{
            textField("Type", &KVTCallouts::type),
        };
        return table;
    }
};
