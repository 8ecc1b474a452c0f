/*
 * Picks the video to show large and lists the others by distribution type, highest first, skipping
 * null entries.
 */
#include "Product/KVTVideoFacade.h"

#include <algorithm>

#include "Model/KVTProductDetail.h"

KVTVideoFacade::Videos KVTVideoFacade::sorted(const Videos& videos) {
    Videos list;
    for (const auto& v : videos)
        if (v) list.push_back(v);
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->distTypeId > b->distTypeId; });
    return list;
}

std::shared_ptr<KVTVideos> KVTVideoFacade::defaultVideos(const Videos& videos) const {
    // The quick-buy clip, else the first video in the record's own order.
    for (const auto& v : sorted(videos))
        if (v->distTypeId == 2) return v;
    for (const auto& v : videos)
        if (v) return v;
    return nullptr;
}

// Types 1, 3, 2 give 2 as the default and 3, 1 here. Types 1, 3 give 1 as the default, since it
// comes first in the record, and leave 3.
KVTVideoFacade::Videos KVTVideoFacade::alternateVideos(const Videos& videos) const {
    Videos list = sorted(videos);
    auto chosen = defaultVideos(videos);
    list.erase(std::remove(list.begin(), list.end(), chosen), list.end());
    return list;
}
