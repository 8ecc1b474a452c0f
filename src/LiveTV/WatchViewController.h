#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Shell/RootViewController.h"

// The WATCH tab's page of one live channel ("KVT" the main channel, any other
// name the second).
class WatchViewController : public RootViewController {
public:
    // A page without a channel; loadChannelNamed tells it one.
    WatchViewController();
    static std::shared_ptr<WatchViewController> initWithChannelNamed(const std::optional<std::string>& name);

    void loadChannelNamed(const std::optional<std::string>& name) { shouldSelectChannelNamed(name); }
    // Switches to the channel, unless it already shows it.
    void shouldSelectChannelNamed(const std::optional<std::string>& name);

    const std::optional<std::string>& mChannelName() const { return mChannelName_; }

    // "KVT Live" or "KVT2 Live".
    static std::string channelTitle(const std::string& name);

private:
    void showChannel();
    std::optional<std::string> mChannelName_;
};
