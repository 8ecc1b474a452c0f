/*
 * Turns a menu link into a navigation URL for the shared model fetch.
 */
#include "Model/KVTDrillDown.h"
#include "Model/KVTFetch.h"
#include "Model/KVTFetchURLs.h"

void KVTDrillDown::fetchDrillDown(const std::optional<std::string>& link, Block block) {
    kvtfetch::fetchModel<KVTDrillDown>(kvtfetch::drillDownURL(link), std::move(block));
}
