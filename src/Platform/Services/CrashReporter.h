#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "Platform/Services/ServiceRecorder.h"

namespace platform {

// The crash reporter: started once per launch with the app's key (kept in
// memory only, never recorded); counts its starts.
class CrashReporter {
public:
    static CrashReporter& shared();

    void start(const std::string& apiKey);
    std::size_t startCount() const;
    bool isStarted() const { return startCount() > 0; }

    ServiceRecorder& recorder() { return recorder_; }
    void reset(); // tests

private:
    CrashReporter() = default;
    ServiceRecorder recorder_{"crashreporter"};
    mutable std::mutex mutex_;
    std::size_t starts_ = 0;
    std::string apiKey_;
};

} // namespace platform
