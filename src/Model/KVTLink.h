#pragma once

#include "Foundation/KVTEnvironment.h"
#include "Model/KVTModelObject.h"

// The link family: four classes of the same shape. The uri is kept in its
// absolute https form from the moment it is read.
template <class Derived>
class KVTLinkModel : public KVTModel<Derived> {
public:
    std::optional<std::string> uri;
    std::optional<std::string> type;

    Derived& initWithDictionary(const platform::Value& dict) {
        KVTModel<Derived>::initWithDictionary(dict);
        if (uri) uri = DecodeHelper::preFixURL(*uri);
        return static_cast<Derived&>(*this);
    }

    static const KVTFieldTable<KVTLinkModel>& fields() {
        static const KVTFieldTable<KVTLinkModel> table{
            KVTLinkModel::textField("Uri", &KVTLinkModel::uri),
            KVTLinkModel::textField("Type", &KVTLinkModel::type),
        };
        return table;
    }
};

class KVTProductLink : public KVTLinkModel<KVTProductLink> {};
class KVTImageLink : public KVTLinkModel<KVTImageLink> {};
class KVTLink : public KVTLinkModel<KVTLink> {};
class KVTSharing : public KVTLinkModel<KVTSharing> {};
