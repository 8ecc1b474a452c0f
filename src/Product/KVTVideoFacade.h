#pragma once

#include <memory>
#include <vector>

class KVTVideos;

// Which of a product's videos the product videos screen shows large.
class KVTVideoFacade {
public:
    using Videos = std::vector<std::shared_ptr<KVTVideos>>;

    // After sorting by distribution type, highest first: the first quick-buy
    // clip (type 2), else the first video; null for no videos.
    std::shared_ptr<KVTVideos> defaultVideos(const Videos& videos) const;
    // The same order without the default video.
    Videos alternateVideos(const Videos& videos) const;

private:
    static Videos sorted(const Videos& videos);
};
