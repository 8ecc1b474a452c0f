#pragma once

#include <filesystem>

namespace platform {

// Every record of the tag manager, analytics, marketing service and crash
// reporter, as JSON lines in that order.
bool writeAllServiceRecords(const std::filesystem::path& file);
// Back to a fresh process state for every service stand-in (tests).
void resetAllServices();

} // namespace platform
