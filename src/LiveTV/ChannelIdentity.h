#pragma once

#include <optional>
#include <string>

// The two live channels. "KVT" is the main channel; every other name (in
// practice "KVT2") is the second one.
struct ChannelIdentity {
    const char* title;        // on the watch page and in the channel menu
    const char* browseNumber; // channel number of the browse feeds
    const char* screenName;
    const char* tagId;        // page-view tag id (category "WATCH")
    const char* settingsKey;  // settings key of the stream URL

    static const ChannelIdentity& of(const std::optional<std::string>& channelName);
    static bool isMain(const std::optional<std::string>& channelName) { return channelName == "KVT"; }
    // The channel's stream URL from the settings ("" until they arrive).
    std::string streamURL() const;
};
