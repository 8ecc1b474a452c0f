#include "LiveTV/VideoPlayerManager.h"

#include "Platform/Core/NotificationCenter.h"

VideoPlayerManager& VideoPlayerManager::sharedManager() {
    static VideoPlayerManager* instance = new VideoPlayerManager(); // lives for the process
    return *instance;
}

void VideoPlayerManager::setCurrentlyPlayingVideoController(const std::shared_ptr<platform::ViewController>& controller) {
    current_ = controller;
    platform::NotificationCenter::defaultCenter().post(controller ? "Video Player Present" : "Video Player Not Present");
}
