#pragma once

#include <memory>

#include "Platform/UI/ViewController.h"

// Knows the one video playing in the app. Setting the playing controller posts
// "Video Player Present" (a controller) or "Video Player Not Present" (none).
class VideoPlayerManager {
public:
    static VideoPlayerManager& sharedManager();

    std::shared_ptr<platform::ViewController> currentlyPlayingVideoController() const { return current_.lock(); }
    void setCurrentlyPlayingVideoController(const std::shared_ptr<platform::ViewController>& controller);

private:
    VideoPlayerManager() = default;
    std::weak_ptr<platform::ViewController> current_;
};
