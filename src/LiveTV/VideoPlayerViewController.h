#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/MediaPlayer.h"

class VideoPlayer;

class VideoPlayerDelegate {
public:
    virtual ~VideoPlayerDelegate() = default;
    // The player's rate is about to change; it still reads the old rate.
    virtual void playButtonToggled(VideoPlayer& player) {}
};

// The app's player: every start and stop passes its rate setter, which tells
// the delegate before the rate changes.
class VideoPlayer : public platform::Player {
public:
    std::shared_ptr<VideoPlayerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VideoPlayerDelegate> d) { delegate_ = std::move(d); }
    void setRate(double rate) override;

private:
    std::weak_ptr<VideoPlayerDelegate> delegate_;
};

// The one kind of player screen of the app. Starting it makes it the current
// player of VideoPlayerManager, which pauses the one before.
class VideoPlayerViewController : public platform::PlayerViewController,
                                  public platform::PlayerViewControllerDelegate,
                                  public VideoPlayerDelegate {
public:
    VideoPlayerViewController() = default;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::optional<std::string>& contentURL() const { return contentURL_; }
    // Builds a new, paused player for the URL.
    void setContentURL(const std::optional<std::string>& url);
    void play();
    // Does nothing in picture in picture.
    void pause();
    bool isPictureInPictureMode() const { return pictureInPictureMode_; }
    void setPictureInPictureMode(bool mode) { pictureInPictureMode_ = mode; }
    std::shared_ptr<VideoPlayer> videoPlayer() const { return std::static_pointer_cast<VideoPlayer>(player()); }

    void playerViewControllerWillStartPictureInPicture(platform::PlayerViewController&) override;
    void playerViewControllerWillStopPictureInPicture(platform::PlayerViewController&) override;
    void playButtonToggled(VideoPlayer& player) override;

private:
    void setupVideoPlayer();
    std::optional<std::string> contentURL_;
    bool pictureInPictureMode_ = false;
};
