#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Shell/RootViewController.h"

class VideoPlayerViewController;

// The player of one product video. On a tablet it is made with plain init, on
// a phone it comes from the storyboard "ProductVideo"; its URL is set before
// it shows. It makes its player on its first appearance, plays 0.1 s after
// each appearance and pauses on each disappearance.
class ProductVideoViewController : public RootViewController {
public:
    static constexpr double kPlayDelay = 0.1;

    static std::shared_ptr<ProductVideoViewController> instantiateFromStoryboard();
    ProductVideoViewController();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutPage();
    // The phone's header with its "Back" button.
    void setHeader();
    void btnLeftTapped();
    bool prefersStatusBarHidden() const { return true; }
    void canRotate() {}

    const std::optional<std::string>& videoURL() const { return videoURL_; }
    void setVideoURL(std::optional<std::string> url) { videoURL_ = std::move(url); }
    std::shared_ptr<VideoPlayerViewController> mMPMoviePlayerController() const { return player_; }
    std::shared_ptr<platform::View> videoUIView() { view(); return videoUIView_; }
    std::shared_ptr<platform::View> headerView() { view(); return headerView_; }

    std::string screenNameForDump() const override { return videoURL_.value_or(""); }

private:
    std::optional<std::string> videoURL_;
    std::shared_ptr<VideoPlayerViewController> player_;
    std::shared_ptr<platform::View> videoUIView_, headerView_;
    bool headerConstraintRemoved_ = false;
};
