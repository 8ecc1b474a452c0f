/*
 * Holds the key and the start counter under one mutex and records each start once the lock is
 * released.
 */
#include "Platform/Services/CrashReporter.h"

namespace platform {

CrashReporter& CrashReporter::shared() {
    static CrashReporter* instance = new CrashReporter(); // lives for the process
    return *instance;
}

void CrashReporter::start(const std::string& apiKey) {
    std::size_t n;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        apiKey_ = apiKey;
        // Numbered inside the lock so that concurrent starts record different counts: 1, then 2.
        n = ++starts_;
    }
    recorder_.record("start", Value::dictionary({{"startCount", static_cast<long long>(n)}}));
}

std::size_t CrashReporter::startCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
}

void CrashReporter::reset() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        starts_ = 0;
        apiKey_.clear();
    }
    recorder_.clear();
}

} // namespace platform
