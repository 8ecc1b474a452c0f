#include "LiveTV/LocalNotificationManager.h"

std::shared_ptr<platform::AlertView> LocalNotificationManager::alertView(const platform::Value& info) {
    const std::string channel = info.objectOrNilForKey("ChannelName").stringValue().value_or("(null)");
    const std::string message = info.objectOrNilForKey("WatchVideo").stringValue().value_or("");
    return std::make_shared<platform::AlertView>("Watch Now on " + channel, message,
                                                 std::weak_ptr<platform::AlertViewDelegate>(), "Cancel",
                                                 std::vector<std::string>{"Watch"});
}
