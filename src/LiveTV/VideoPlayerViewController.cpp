/*
 * Ties each player's starts to the app-wide VideoPlayerManager, so that one video plays at a time.
 * A rate change reaches the screen through playButtonToggled, and a start registers the screen,
 * which pauses the one before. Appearing registers it too; disappearing clears the entry unless
 * picture in picture is on.
 */
#include "LiveTV/VideoPlayerViewController.h"

#include "LiveTV/VideoPlayerManager.h"

void VideoPlayer::setRate(double rate) {
    // Told before the base setter runs, so the delegate can read the old rate; setting the same
    // rate again tells nobody.
    if (rate != this->rate()) {
        if (auto d = delegate()) d->playButtonToggled(*this);
    }
    platform::Player::setRate(rate);
}

void VideoPlayerViewController::viewDidLoad() {
    PlayerViewController::viewDidLoad();
    setupVideoPlayer();
}

void VideoPlayerViewController::setupVideoPlayer() {
    auto player = platform::Player::make<VideoPlayer>(contentURL_);
    player->setDelegate(weakSelf<VideoPlayerDelegate>());
    setPlayer(player);
    setPlayerDelegate(weakSelf<platform::PlayerViewControllerDelegate>());
}

void VideoPlayerViewController::setContentURL(const std::optional<std::string>& url) {
    contentURL_ = url;
    setupVideoPlayer();
}

void VideoPlayerViewController::play() {
    if (auto p = player()) p->play();
}

void VideoPlayerViewController::pause() {
    if (pictureInPictureMode_) return;
    if (auto p = player()) p->pause();
}

void VideoPlayerViewController::viewWillAppear(bool animated) {
    PlayerViewController::viewWillAppear(animated);
    VideoPlayerManager::sharedManager().setCurrentlyPlayingVideoController(self<VideoPlayerViewController>());
}

void VideoPlayerViewController::viewWillDisappear(bool animated) {
    PlayerViewController::viewWillDisappear(animated);
    // A picture-in-picture video outlives its screen, so it stays registered; clearing the entry
    // would pause it.
    if (!pictureInPictureMode_) VideoPlayerManager::sharedManager().setCurrentlyPlayingVideoController(nullptr);
}

void VideoPlayerViewController::playerViewControllerWillStartPictureInPicture(platform::PlayerViewController&) {
    pictureInPictureMode_ = true;
}

void VideoPlayerViewController::playerViewControllerWillStopPictureInPicture(platform::PlayerViewController&) {
    pictureInPictureMode_ = false;
    auto& manager = VideoPlayerManager::sharedManager();
    // Another screen may have registered meanwhile, and clearing then would pause its video.
    if (manager.currentlyPlayingVideoController().get() == this) manager.setCurrentlyPlayingVideoController(nullptr);
}

void VideoPlayerViewController::playButtonToggled(VideoPlayer& player) {
    // An old rate of 0 means a start. If this screen is already registered, the manager pauses
    // this very player, which is harmless only because the new rate is set afterwards.
    if (player.rate() == 0.0)
        VideoPlayerManager::sharedManager().setCurrentlyPlayingVideoController(self<VideoPlayerViewController>());
}
