#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Value.h"
#include "Platform/UI/Alerts.h"

// Show reminders as local notifications. A reminder's user info is a
// ShowReminderInfo dictionary: "StartTime" and "EndTime" (seconds since
// 1970), "ChannelName", "Title", "Range", "HostName", "HostImageName",
// "LiveVideoURL" and "WatchVideo" (the alert body). "StartTime" with
// "ChannelName" is a reminder's identity.
class LocalNotificationManager {
public:
    LocalNotificationManager() = delete;

    // A reminder of this show (same start and channel) is scheduled.
    static bool showIsScheduled(const platform::Value& info);
    // A reminder at the same start on another channel is scheduled.
    static bool showIsScheduledOnAnotherChannel(const platform::Value& info);
    // Cancels every reminder of this show; false (nothing cancelled) when the
    // change could not be saved.
    static bool cancelLocalNotification(const platform::Value& info);
    // Schedules a reminder at the show's start; false (nothing scheduled)
    // without a start time or a channel name, or when it could not be saved.
    static bool scheduleLocalNotification(const platform::Value& info);
    // A start time and a channel name, the identity of a reminder.
    static bool hasIdentity(const platform::Value& info);
    // Tells the shopper that a reminder change could not be saved.
    static void showNotKeptAlert();

    // The alert of a reminder that fires while the app is in front: "Watch Now
    // on <ChannelName>", the "WatchVideo" text, "Cancel" (0) and "Watch" (1).
    // The caller sets its delegate and shows it.
    static std::shared_ptr<platform::AlertView> alertView(const platform::Value& showReminderInfo);

    // Whether a reminder's user info has the identity of the dictionary.
    static bool sameShow(const platform::Value& reminder, const platform::Value& info);

    // "Range" as shown: every ":00" removed.
    static std::string displayRange(const std::string& range);
};
