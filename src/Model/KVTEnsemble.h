#pragma once

#include "Model/KVTModelObject.h"

// An ensemble's description for the product page.
class KVTEnsemble : public KVTModel<KVTEnsemble> {
public:
    platform::Value swatches; // as the answer gives them
    std::optional<std::string> name;
    platform::Value matrixLabels; // as the answer gives them
    double ensembleId = 0;
    std::optional<std::string> defaultImageUrl;
    std::optional<std::string> ensembleType;

    // Loading lives in KVTEnsemble+Fetch.cpp.

    static const KVTFieldTable<KVTEnsemble>& fields() {
        static const KVTFieldTable<KVTEnsemble> table{
            rawListField("Swatches", &KVTEnsemble::swatches),
            textField("Name", &KVTEnsemble::name),
            rawListField("MatrixLabels", &KVTEnsemble::matrixLabels),
            numberField("EnsembleId", &KVTEnsemble::ensembleId),
            textField("DefaultImageUrl", &KVTEnsemble::defaultImageUrl),
            textField("EnsembleType", &KVTEnsemble::ensembleType),
        };
        return table;
    }
};
