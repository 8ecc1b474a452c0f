/*
 * Leaves the request and the model building to the shared fetchModel.
 */
#include "Model/KVTFetch.h"
#include "Model/KVTFetchURLs.h"
#include "Model/KvtFavorite.h"

void KvtFavorite::fetchAllFavorites(Block block) {
    kvtfetch::fetchModel<KvtFavorite>(kvtfetch::allFavoritesURL(), std::move(block));
}
