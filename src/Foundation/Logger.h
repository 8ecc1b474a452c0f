#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// Appends dated lines to "KVT.log" in the documents folder.
class Logger {
public:
    static Logger& sharedInstance();
    ~Logger();

    // "<MMM d, yyyy h:mm:ss a> : <message> : \n", written and flushed at once.
    void log(const std::string& message);
    // A file of at least limit MB is cut to its last three quarters of the limit, atomically.
    static void trimLogFile(const std::string& path, double limitMegabytes);
    // The size of the log file in bytes (the path is not consulted).
    static long long fileSizeFromfile(const std::string& path);
    static std::string logFilePath();

private:
    Logger();
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};
