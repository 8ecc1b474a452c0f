#pragma once

#include "Model/KVTModelObject.h"

// One group of brands of the bread box.
class KVTBrandGroups : public KVTModel<KVTBrandGroups> {
public:
    platform::Value links; // the brand links exactly as the answer gives them
    std::optional<std::string> groupName;

    static const KVTFieldTable<KVTBrandGroups>& fields() {
        static const KVTFieldTable<KVTBrandGroups> table{
            rawListField("Links", &KVTBrandGroups::links),
            textField("GroupName", &KVTBrandGroups::groupName),
        };
        return table;
    }
};
