/*
 * Keeps one process-wide text log and bounds the size of a log file. First use of the shared
 * instance creates the documents folder and opens the log for appending; that handle serves later
 * writes. Lines are built before the mutex is taken, so threads queue only for the write.
 */
#include "Foundation/Logger.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Core/Paths.h"

namespace fs = std::filesystem;

Logger& Logger::sharedInstance() {
    static Logger* instance = new Logger(); // lives for the process
    return *instance;
}

std::string Logger::logFilePath() { return (platform::Paths::documents() / "KVT.log").string(); }

Logger::Logger() {
    platform::createPrivateDirectories(platform::Paths::documents());
    file_ = std::fopen(logFilePath().c_str(), "ab");
}

Logger::~Logger() {
    if (file_) std::fclose(file_);
}

void Logger::log(const std::string& message) {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char date[64];
    // "MMM d, yyyy h:mm:ss a"
    int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char month[8];
    std::strftime(month, sizeof month, "%b", &local);
    // Hour 0 prints as 12 AM and hour 13 as 1 PM; tm_year counts from 1900.
    std::snprintf(date, sizeof date, "%s %d, %d %d:%02d:%02d %s", month, local.tm_mday, local.tm_year + 1900, hour12,
                  local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
    std::string line = std::string(date) + " : " + message + " : \n";
    std::lock_guard<std::mutex> lock(mutex_);
    // When the file could not be opened, messages are dropped.
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

void Logger::trimLogFile(const std::string& path, double limitMegabytes) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec || limitMegabytes <= 0) return;
    double limit = limitMegabytes * 1048576.0;
    if (static_cast<double>(size) < limit) return;
    // 786432 is three quarters of 1048576: with a limit of 2, a file of 2097152 bytes or more
    // keeps its last 1572864, and the cut may fall inside a line.
    auto keep = static_cast<std::uintmax_t>(limitMegabytes * 786432.0);
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    in.seekg(static_cast<std::streamoff>(size - std::min(keep, size)));
    std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::writeFileAtomicallyUnsynced(path, tail);
}

long long Logger::fileSizeFromfile(const std::string&) {
    std::error_code ec;
    auto size = fs::file_size(logFilePath(), ec);
    return ec ? 0 : static_cast<long long>(size);
}
