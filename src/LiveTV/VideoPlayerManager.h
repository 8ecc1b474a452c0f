#pragma once

#include <memory>

class VideoPlayerViewController;

// The one player playing in the app. Setting it pauses the previous one and
// posts "Video Player Present" (a player) or "Video Player Not Present" (none).
class VideoPlayerManager {
public:
    static VideoPlayerManager& sharedManager();

    std::shared_ptr<VideoPlayerViewController> currentlyPlayingVideoController() const { return current_; }
    void setCurrentlyPlayingVideoController(const std::shared_ptr<VideoPlayerViewController>& controller);

    // A fresh registry (tests): no current player, nothing posted.
    void reset() { current_.reset(); }

private:
    VideoPlayerManager() = default;
    std::shared_ptr<VideoPlayerViewController> current_;
};
