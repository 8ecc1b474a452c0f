// The show reminders as a later launch reads them from disk: any bytes give
// reminders whose dates the clock can hold (or none), within the store's
// bound, and the store writes back what it restored.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "Platform/Core/Console.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/LocalNotificationStore.h"
#include "ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

void setUp() {
    bool created = false;
    const fs::path& folder = fuzzing::scratchFolder("kvt-reminder-store-fuzz", &created);
    if (!created) return;
    platform::Paths::setDataRoot(folder);
    platform::Console::setSink([](const std::string&) {});
    // Timers on a clock that never moves: a reminder never fires here.
    platform::RunLoop::resetMain(platform::RunLoop::ClockKind::Virtual);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUp();
    auto& app = platform::Application::shared();
    app.cancelAllLocalNotifications();
    auto& store = platform::LocalNotificationStore::shared();
    const fs::path file = platform::LocalNotificationStore::file();
    if (!platform::writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(data), size)))
        __builtin_trap();
    const std::size_t restored = store.restore();
    const auto scheduled = store.scheduled();
    if (scheduled.size() != restored || restored > 1000) __builtin_trap();
    for (const auto& n : scheduled)
        if (!n.fireDate || !platform::dateFromEpochSeconds(*n.fireDate)) __builtin_trap();
    app.cancelAllLocalNotifications();
    // What it wrote back restores the same reminders.
    if (store.restore() != restored) __builtin_trap();
    app.cancelAllLocalNotifications();
    return 0;
}
