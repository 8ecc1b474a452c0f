/*
 * Maps a channel name to one of two fixed, shared descriptions, and reads the matching stream
 * address from the settings on each call, so settings that arrive late are picked up.
 */
#include "LiveTV/ChannelIdentity.h"

#include <string_view>

#include "Foundation/Settings.h"

const ChannelIdentity& ChannelIdentity::of(const std::optional<std::string>& channelName) {
    static const ChannelIdentity main{"KVT Live", "1", "KVT Watch", "WatchKVT", "KVTVideoURL"};
    static const ChannelIdentity second{"KVT2 Live", "4", "KVT 2 Watch", "WatchKVT2", "KVT2VideoURL"};
    return isMain(channelName) ? main : second;
}

std::string ChannelIdentity::streamURL() const {
    auto& settings = Settings::sharedInstance();
    return (std::string_view(browseNumber) == "1" ? settings.kVTVideoURL() : settings.kVT2VideoURL()).value_or("");
}
