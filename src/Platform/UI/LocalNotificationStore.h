#pragma once

#include <filesystem>
#include <vector>

#include "Platform/UI/Application.h"

namespace platform {

// The app's scheduled local notifications kept in its data folder, so that
// they outlive the process as the platform keeps them: every schedule and
// cancel through here rewrites the file (atomically), and restore() at launch
// schedules again those whose date is still ahead.
class LocalNotificationStore {
public:
    static LocalNotificationStore& shared();

    // False when the file could not be written (a console line says so): the
    // change is undone, so the list stays what the file holds.
    bool schedule(const LocalNotification& n);
    bool cancel(const LocalNotification& n);
    // Cancels every one of them with one write.
    bool cancel(const std::vector<LocalNotification>& list);
    // The application's current list (fired ones are gone).
    std::vector<LocalNotification> scheduled() const;
    // Schedules the stored notifications still ahead; returns how many.
    std::size_t restore();

    static std::filesystem::path file();

private:
    bool save() const;
    // Undoes a change the file did not take.
    static void reschedule(const std::vector<LocalNotification>& list);
};

} // namespace platform
