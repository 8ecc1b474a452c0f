/*
 * Turns show dictionaries into stored local notifications and finds them again by start time and
 * channel name, the two fields that decide a match. Nothing is cached here: each query walks the
 * store's current list. Scheduling copies the known fields and adds the alert text under
 * "WatchVideo"; alertView reads that same key back, so the two must agree on it.
 */
#include "LiveTV/LocalNotificationManager.h"

#include <chrono>

#include "Foundation/Helpers.h"
#include "Platform/Core/Numbers.h"
#include "Platform/UI/LocalNotificationStore.h"

using platform::Value;

namespace {

// A start the clock cannot hold (from a damaged store) is no start.
std::optional<double> instant(const Value& info) {
    Value v = info.objectOrNilForKey("StartTime");
    if (!v.isNumber() || !platform::dateFromEpochSeconds(v.doubleValue())) return std::nullopt;
    return v.doubleValue();
}

std::optional<std::string> channel(const Value& info) { return info.objectOrNilForKey("ChannelName").stringOrNil(); }

} // namespace

// Both sides need a usable start and a channel name. Two dictionaries that both lack a start do
// not match, because absent values are rejected before anything is compared.
bool LocalNotificationManager::sameShow(const Value& reminder, const Value& info) {
    auto a = instant(reminder), b = instant(info);
    auto ca = channel(reminder), cb = channel(info);
    return a && b && *a == *b && ca && cb && *ca == *cb;
}

bool LocalNotificationManager::showIsScheduled(const Value& info) {
    for (const auto& n : platform::LocalNotificationStore::shared().scheduled())
        if (sameShow(n.userInfo, info)) return true;
    return false;
}

bool LocalNotificationManager::showIsScheduledOnAnotherChannel(const Value& info) {
    auto start = instant(info);
    auto name = channel(info);
    if (!start || !name) return false;
    for (const auto& n : platform::LocalNotificationStore::shared().scheduled()) {
        auto s = instant(n.userInfo);
        auto c = channel(n.userInfo);
        if (s && *s == *start && c && *c != *name) return true;
    }
    return false;
}

// Matches are copied into a separate list before cancel is called, so the store is not changed
// while its list is being walked. With no match the store is left alone and the result is true.
bool LocalNotificationManager::cancelLocalNotification(const Value& info) {
    auto& store = platform::LocalNotificationStore::shared();
    std::vector<platform::LocalNotification> matching;
    for (const auto& n : store.scheduled())
        if (sameShow(n.userInfo, info)) matching.push_back(n);
    return matching.empty() || store.cancel(matching);
}

bool LocalNotificationManager::hasIdentity(const Value& info) { return instant(info) && channel(info); }

void LocalNotificationManager::showNotKeptAlert() {
    auto alert = std::make_shared<platform::AlertView>("Reminder Not Saved",
                                                       "Your reminder change could not be saved. Please try again.",
                                                       std::weak_ptr<platform::AlertViewDelegate>(), "OK");
    alert->show();
}

// The search starts again from the front after each removal until none is left: "9:00 - 10:00 PM"
// becomes "9 - 10 PM", while "9:30" keeps its minutes.
std::string LocalNotificationManager::displayRange(const std::string& range) {
    std::string out = range;
    for (std::size_t at; (at = out.find(":00")) != std::string::npos;) out.erase(at, 3);
    return out;
}

bool LocalNotificationManager::scheduleLocalNotification(const Value& info) {
    auto start = instant(info);
    if (!start || !channel(info)) return false;
    Value copy = Value::dictionary();
    // Only these keys are carried over and absent ones are skipped, so the stored dictionary holds
    // no nil entries and drops whatever else the caller had in info.
    for (const char* key : {"StartTime", "EndTime", "ChannelName", "Title", "Range", "HostName", "HostImageName", "LiveVideoURL"}) {
        Value v = info.objectOrNilForKey(key);
        if (!v.isNil()) copy.setObject(key, v);
    }
    Value end = info.objectOrNilForKey("EndTime");
    auto endDate = end.isNumber() ? platform::dateFromEpochSeconds(end.doubleValue()) : std::nullopt;
    // The start can be dereferenced because instant has already proved that it converts to a date.
    // A missing or unusable end leaves the times empty, and the reminder is still scheduled.
    const std::string times = endDate ? Helpers::timeForStartDate(*platform::dateFromEpochSeconds(*start), *endDate) : "";
    const std::string body = "Reminder: Watch " + info.objectOrNilForKey("Title").stringValue().value_or("") + " " + times;
    copy.setObject("WatchVideo", body);
    platform::LocalNotification n;
    n.fireDate = *start;
    n.timeZone = "default";
    n.soundName = "default";
    n.alertAction = "Watch";
    n.alertBody = body;
    n.userInfo = copy;
    return platform::LocalNotificationStore::shared().schedule(n);
}

std::shared_ptr<platform::AlertView> LocalNotificationManager::alertView(const Value& info) {
    const std::string name = info.objectOrNilForKey("ChannelName").stringValue().value_or("(null)");
    const std::string message = info.objectOrNilForKey("WatchVideo").stringValue().value_or("");
    return std::make_shared<platform::AlertView>("Watch Now on " + name, message,
                                                 std::weak_ptr<platform::AlertViewDelegate>(), "Cancel",
                                                 std::vector<std::string>{"Watch"});
}
