#pragma once

#include <memory>

#include "Platform/Core/Value.h"
#include "Platform/UI/Alerts.h"

// Show reminders as local notifications.
class LocalNotificationManager {
public:
    LocalNotificationManager() = delete;

    // The alert of a reminder that fires while the app is in front: "Watch Now
    // on <ChannelName>", the "WatchVideo" text, "Cancel" (0) and "Watch" (1).
    // The caller sets its delegate and shows it.
    static std::shared_ptr<platform::AlertView> alertView(const platform::Value& showReminderInfo);
};
