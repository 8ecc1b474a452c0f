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

    // GETs the ensemble's description; the block runs once on the main run
    // loop with an ensemble that is never null (empty when the request
    // failed) and whether a real answer arrived (KVTEnsemble+Fetch.cpp).
    using Block = std::function<void(std::shared_ptr<KVTEnsemble> ensemble, bool answered)>;
    static void getEnsembleDetails(const std::string& ensembleId, Block block);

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
