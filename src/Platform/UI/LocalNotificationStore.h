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

    void schedule(const LocalNotification& n);
    void cancel(const LocalNotification& n);
    // The application's current list (fired ones are gone).
    std::vector<LocalNotification> scheduled() const;
    // Schedules the stored notifications still ahead; returns how many.
    std::size_t restore();

    static std::filesystem::path file();

private:
    void save() const;
};

} // namespace platform
