#pragma once

#include <optional>
#include <string>

#include "Platform/Core/Value.h"

// Turns the marketing service's events and the inbox actions into data-layer
// events, collector link clicks and the campaign of the next deep link.
class LocalyticsGTM {
public:
    LocalyticsGTM() = delete;

    // Keeps an opened push message's attributes for the next deep link.
    static void pushNotication(const platform::Value& attributes);
    // At a deep link: the pending push campaign, once.
    static void setCampaign();
    static void inAppMessage(const platform::Value& attributes);
    static void inboxReadWithCreative();
    static void inboxReadWithOutCreative(const std::optional<std::string>& campaignId);
    static void inboxCallToActionButton(const platform::Value& attributes);
    static void inboxButtonTapped();
};
