/*
 * Joins the ensemble's URL to the shared fetch, which also completes refused ids.
 */
#include "Model/KVTEnsemble.h"
#include "Model/KVTFetch.h"
#include "Model/KVTFetchURLs.h"

void KVTEnsemble::getEnsembleDetails(const std::string& ensembleId, Block block) {
    kvtfetch::fetchModel<KVTEnsemble>(kvtfetch::ensembleDetailURL(ensembleId), std::move(block));
}
