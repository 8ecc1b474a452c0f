#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace sampleserver {

// The time the live feeds are made for: the real time, or a fixed start that
// then runs on, so that a walk reads the same schedule whenever it runs.
std::time_t now();
void setNow(std::time_t start);
// "YYYY-MM-DDTHH:MM:SSZ"; nothing for any other text.
std::optional<std::time_t> parseUtcTime(const std::string& text);

} // namespace sampleserver
