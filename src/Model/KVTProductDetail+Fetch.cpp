/*
 * Requests one product's detail by its pid through fetchModel, passing the block on.
 */
#include "Model/KVTFetch.h"
#include "Model/KVTFetchURLs.h"
#include "Model/KVTProductDetail.h"

void KVTProductDetail::getProductDetailsWithPid(const std::string& pid, Block block) {
    kvtfetch::fetchModel<KVTProductDetail>(kvtfetch::productDetailURL(pid), std::move(block));
}
