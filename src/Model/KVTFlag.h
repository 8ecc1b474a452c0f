#pragma once

#include "Model/KVTModelObject.h"
#include "Platform/Core/Geometry.h"

// The badge of a product card.
class KVTFlag : public KVTModel<KVTFlag> {
public:
    bool isSoldOut = false;
    std::optional<std::string> name;      // badge text
    std::optional<std::string> className; // badge kind, chooses the colour
    bool isTodaysSpecial = false;
    // Derived once while reading; neither written back, archived nor copied.
    std::optional<platform::Color> color;

    KVTFlag& initWithDictionary(const platform::Value& dict);
    // Badge colour of a kind (case-insensitive); clear for an empty or absent kind.
    static platform::Color colorForCallout(const std::optional<std::string>& kind);

    static const KVTFieldTable<KVTFlag>& fields() {
        static const KVTFieldTable<KVTFlag> table{
            flagField("IsSoldOut", &KVTFlag::isSoldOut),
            textField("Name", &KVTFlag::name),
            textField("ClassName", &KVTFlag::className),
            flagField("IsTodaysSpecial", &KVTFlag::isTodaysSpecial),
        };
        return table;
    }
};
