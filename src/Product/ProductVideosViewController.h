#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/CollectionView.h"
#include "Platform/UI/ViewController.h"

class KVTVideos;
class PDPApiClient;

class VideoImageViewDelegate {
public:
    virtual ~VideoImageViewDelegate() = default;
    virtual void videoTapped() {}
};

// Loads a video's thumbnail at full size ("prodthum" becomes "prodfull", over
// https) into an image view that shows "placeholder" until it arrives.
void loadVideoThumbnail(const std::shared_ptr<platform::ImageView>& imageView, const std::optional<std::string>& url,
                        std::function<void()> onLoaded);

// The large default video of the videos screen: its picture and duration; a
// tap plays it.
class DefaultVideoImageView : public platform::View {
public:
    explicit DefaultVideoImageView(platform::Rect frame = {});
    // As the storyboard makes it: built, then awoken (its tap recognizer added).
    static std::shared_ptr<DefaultVideoImageView> make(platform::Rect frame);
    void awakeFromNib();
    // The duration label reads " %@ "; the picture is the thumbnail at full size.
    void setUp(const std::optional<std::string>& label, const std::optional<std::string>& imageURL);
    void videoTapped();

    std::shared_ptr<platform::ImageView> defaultImageView() const { return defaultImageView_; }
    std::shared_ptr<platform::Label> defaultDurationLabel() const { return defaultDurationLabel_; }
    std::shared_ptr<platform::TapGestureRecognizer> tapRecognizer() const { return tap_; }
    void setDelegate(std::weak_ptr<VideoImageViewDelegate> d) { delegate_ = std::move(d); }

private:
    std::shared_ptr<platform::ImageView> defaultImageView_;
    std::shared_ptr<platform::Label> defaultDurationLabel_;
    std::shared_ptr<platform::TapGestureRecognizer> tap_;
    std::weak_ptr<VideoImageViewDelegate> delegate_;
};

// One of the other videos in the grid: picture, kind and duration.
class AlternateVideoCollectionViewCell : public platform::CollectionViewCell {
public:
    explicit AlternateVideoCollectionViewCell(platform::Rect frame = {0, 0, 347, 173.5});
    void setUp(const std::shared_ptr<KVTVideos>& video);
    std::shared_ptr<platform::ImageView> uiImageView() const { return uiImageView_; }
    std::shared_ptr<platform::Label> videoLabel() const { return videoLabel_; }
    std::shared_ptr<platform::Label> durationLabel() const { return durationLabel_; }
    bool shouldRasterize() const { return rasterize_; }
    void setShouldRasterize(bool r) { rasterize_ = r; }

private:
    std::shared_ptr<platform::ImageView> uiImageView_;
    std::shared_ptr<platform::Label> videoLabel_, durationLabel_;
    bool rasterize_ = false;
};

// A product's videos: one large default video above a grid of the others.
// Made from the storyboard "ProductVideos"; its videos and client are set
// before it loads. A tap on any video plays it.
class ProductVideosViewController : public platform::ViewController,
                                    public VideoImageViewDelegate,
                                    public platform::CollectionViewDataSource,
                                    public platform::CollectionViewDelegateFlowLayout {
public:
    static std::shared_ptr<ProductVideosViewController> instantiateFromStoryboard();

    void loadView() override;
    void viewDidLoad() override;
    void setup();

    long numberOfItems(platform::CollectionView&, long section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView&, const platform::IndexPath& ip) override;
    void didSelectItem(platform::CollectionView&, const platform::IndexPath& ip) override;
    std::optional<platform::Size> sizeForItem(platform::CollectionView& cv, const platform::IndexPath&) override;
    // A screen of scale above 1.9.
    static bool isResoultion3X();
    void videoTapped() override;

    std::shared_ptr<KVTVideos> defaultVideo() const { return defaultVideo_; }
    void setDefaultVideo(std::shared_ptr<KVTVideos> video) { defaultVideo_ = std::move(video); }
    const std::vector<std::shared_ptr<KVTVideos>>& alternateVideos() const { return alternateVideos_; }
    void setAlternateVideos(std::vector<std::shared_ptr<KVTVideos>> videos) { alternateVideos_ = std::move(videos); }
    std::shared_ptr<PDPApiClient> pdpApiClient() const { return pdpApiClient_; }
    void setPdpApiClient(std::shared_ptr<PDPApiClient> client) { pdpApiClient_ = std::move(client); }
    std::shared_ptr<DefaultVideoImageView> defaultVideoImageView() { view(); return defaultVideoImageView_; }
    std::shared_ptr<platform::CollectionView> uiCollectionView() { view(); return collectionView_; }

private:
    void play(const std::shared_ptr<KVTVideos>& video);

    std::shared_ptr<KVTVideos> defaultVideo_;
    std::vector<std::shared_ptr<KVTVideos>> alternateVideos_;
    std::shared_ptr<PDPApiClient> pdpApiClient_;
    std::shared_ptr<DefaultVideoImageView> defaultVideoImageView_;
    std::shared_ptr<platform::CollectionView> collectionView_;
    std::shared_ptr<platform::CollectionViewFlowLayout> flowLayout_;
};
