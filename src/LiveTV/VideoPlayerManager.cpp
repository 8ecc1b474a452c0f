#include "LiveTV/VideoPlayerManager.h"

#include "LiveTV/VideoPlayerViewController.h"
#include "Platform/Core/NotificationCenter.h"

VideoPlayerManager& VideoPlayerManager::sharedManager() {
    static VideoPlayerManager* instance = [] {
        auto* manager = new VideoPlayerManager(); // lives for the process
        manager->setCurrentlyPlayingVideoController(nullptr);
        return manager;
    }();
    return *instance;
}

void VideoPlayerManager::setCurrentlyPlayingVideoController(const std::shared_ptr<VideoPlayerViewController>& controller) {
    // The player itself, not the screen's pause: a picture-in-picture video stops too.
    if (current_) {
        if (auto player = current_->player()) player->pause();
    }
    current_ = controller;
    platform::NotificationCenter::defaultCenter().post(controller ? "Video Player Present" : "Video Player Not Present");
}
