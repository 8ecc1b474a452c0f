#include "LiveTV/WatchViewController.h"

WatchViewController::WatchViewController() = default;

std::shared_ptr<WatchViewController> WatchViewController::initWithChannelNamed(const std::optional<std::string>& name) {
    auto page = std::make_shared<WatchViewController>();
    page->mChannelName_ = name;
    page->showChannel();
    return page;
}

std::string WatchViewController::channelTitle(const std::string& name) {
    return name == "KVT" ? "KVT Live" : "KVT2 Live";
}

void WatchViewController::shouldSelectChannelNamed(const std::optional<std::string>& name) {
    if (name == mChannelName_) return;
    mChannelName_ = name;
    showChannel();
}

void WatchViewController::showChannel() {
    if (!mChannelName_) return;
    navigationItem().setTitle(channelTitle(*mChannelName_));
    setScreenName(*mChannelName_ == "KVT" ? "KVT Watch" : "KVT 2 Watch");
}
