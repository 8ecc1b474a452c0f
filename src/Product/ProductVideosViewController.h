#pragma once

#include <memory>
#include <vector>

#include "Platform/UI/ViewController.h"

class KVTVideos;
class PDPApiClient;

// A product's videos: one large default video above the others. Made from
// the storyboard "ProductVideos"; its videos and client are set before it loads.
class ProductVideosViewController : public platform::ViewController {
public:
    static std::shared_ptr<ProductVideosViewController> instantiateFromStoryboard();

    std::shared_ptr<KVTVideos> defaultVideo() const { return defaultVideo_; }
    void setDefaultVideo(std::shared_ptr<KVTVideos> video) { defaultVideo_ = std::move(video); }
    const std::vector<std::shared_ptr<KVTVideos>>& alternateVideos() const { return alternateVideos_; }
    void setAlternateVideos(std::vector<std::shared_ptr<KVTVideos>> videos) { alternateVideos_ = std::move(videos); }
    std::shared_ptr<PDPApiClient> pdpApiClient() const { return pdpApiClient_; }
    void setPdpApiClient(std::shared_ptr<PDPApiClient> client) { pdpApiClient_ = std::move(client); }

private:
    std::shared_ptr<KVTVideos> defaultVideo_;
    std::vector<std::shared_ptr<KVTVideos>> alternateVideos_;
    std::shared_ptr<PDPApiClient> pdpApiClient_;
};
