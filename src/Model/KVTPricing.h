#pragma once

#include "Model/KVTModelObject.h"
#include "Platform/Core/AttributedString.h"

// Price tiers of a product card and the ready price label of a grid tile.
class KVTPricing : public KVTModel<KVTPricing> {
public:
    std::optional<std::string> tier1; // selling price as display text; a range contains "-"
    std::optional<std::string> tier2; // compared price, shown struck through
    // Derived once while reading; neither written back, archived nor copied.
    std::optional<platform::AttributedString> formatedPriceLabel;

    KVTPricing& initWithDictionary(const platform::Value& dict);
    // Absent when there is no selling price to show.
    std::optional<platform::AttributedString> formatPriceLabel() const;

    static const KVTFieldTable<KVTPricing>& fields() {
        static const KVTFieldTable<KVTPricing> table{
            textField("Tier1", &KVTPricing::tier1),
            textField("Tier2", &KVTPricing::tier2),
        };
        return table;
    }
};
