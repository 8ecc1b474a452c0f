/*
 * Keeps the application's list of scheduled local notifications and a JSON file in step. The live
 * list belongs to Application and this class holds no copy: a change is made there first, save()
 * then writes the whole list, and a failed write puts the earlier list back. restore() goes the
 * other way and has to run before the first schedule or cancel, because a save replaces the file
 * with the live list alone.
 */
#include "Platform/UI/LocalNotificationStore.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/ValueJson.h"

namespace platform {

namespace {
// Limits how many notifications restore() schedules; schedule() does not look at it. Skipped
// entries do not count towards it.
constexpr std::size_t kMaxStored = 1000;
} // namespace

LocalNotificationStore& LocalNotificationStore::shared() {
    static LocalNotificationStore* store = new LocalNotificationStore(); // lives for the process
    return *store;
}

std::filesystem::path LocalNotificationStore::file() {
    return Paths::preferences() / "LocalNotifications.json";
}

bool LocalNotificationStore::schedule(const LocalNotification& n) {
    // The copy has to be taken before the change, as it is what a failed write goes back to.
    auto before = scheduled();
    Application::shared().scheduleLocalNotification(n);
    if (save()) return true;
    reschedule(before);
    return false;
}

bool LocalNotificationStore::cancel(const LocalNotification& n) { return cancel(std::vector<LocalNotification>{n}); }

bool LocalNotificationStore::cancel(const std::vector<LocalNotification>& list) {
    auto before = scheduled();
    for (const auto& n : list) Application::shared().cancelLocalNotification(n);
    if (save()) return true;
    reschedule(before);
    return false;
}

void LocalNotificationStore::reschedule(const std::vector<LocalNotification>& list) {
    auto& app = Application::shared();
    app.cancelAllLocalNotifications();
    // Works because the caller passes a copy taken earlier; the live list has just been emptied.
    for (const auto& n : list) app.scheduleLocalNotification(n);
}

std::vector<LocalNotification> LocalNotificationStore::scheduled() const {
    return Application::shared().scheduledLocalNotifications();
}

bool LocalNotificationStore::save() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& n : scheduled()) list.push_back(toJson(n.toValue()));
    createPrivateDirectories(file().parent_path());
    if (writeFileAtomically(file(), list.dump())) return true;
    // A full disk or a folder that cannot be written.
    Console::log("LocalNotifications: cannot write " + file().string() + "; the change was not kept");
    return false;
}

std::size_t LocalNotificationStore::restore() {
    std::error_code ec;
    // Asked before the file is read, since a bad file may be set aside below. The link itself is
    // looked at, so a link with a missing target counts as found.
    const bool found = std::filesystem::exists(std::filesystem::symlink_status(file(), ec));
    auto text = readDataFile(file(), "LocalNotifications");
    nlohmann::json list = text ? parseJson(*text) : nlohmann::json::array();
    if (text && !list.is_array()) setDataFileAside(file(), "LocalNotifications", "not a JSON list");
    if (!list.is_array() || !text) {
        // One that was set aside is followed by an empty store of our own.
        if (found) save();
        return 0;
    }
    const double now =
        std::chrono::duration<double>(RunLoop::main().wallNow().time_since_epoch()).count();
    auto& app = Application::shared();
    std::size_t restored = 0;
    for (const auto& item : list) {
        if (restored >= kMaxStored) break;
        if (!item.is_object()) continue;
        LocalNotification n = LocalNotification::fromValue(fromJson(item));
        // One that came due while the app was not running is not delivered again.
        if (!n.fireDate || *n.fireDate <= now) continue;
        app.scheduleLocalNotification(n);
        ++restored;
    }
    // Rewrites the file from the live list, which drops entries that were past due, not objects or
    // beyond the limit.
    save();
    return restored;
}

} // namespace platform
