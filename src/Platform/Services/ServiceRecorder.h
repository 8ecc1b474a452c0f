#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"

namespace platform {

// What one service stand-in received, in order. Each record is a dictionary
// {"service", "operation", "details"}. Thread-safe: the services record from
// their own threads as well as from the main one.
class ServiceRecorder {
public:
    explicit ServiceRecorder(std::string service);

    void record(const std::string& operation, Value details = Value());
    std::vector<Value> records() const;
    // The details of every record of one operation, in order.
    std::vector<Value> details(const std::string& operation) const;
    std::size_t count(const std::string& operation) const;
    void clear();

    // Writes this service's records as JSON lines (one record a line).
    bool writeJSONLines(const std::filesystem::path& file) const;

    // From now on every record of every service is also appended to this file
    // as it is made, so a run leaves its traffic behind even when it ends
    // abruptly. An empty path stops it.
    static bool setJournalFile(const std::filesystem::path& file);

    // Every record of every service made since the cursor (which starts at
    // 0), oldest first; moves the cursor past them.
    static std::vector<Value> recordsSince(std::size_t& cursor);

    // One record as a JSON line (no newline).
    static std::string jsonLine(const Value& record);

private:
    std::string service_;
    mutable std::mutex mutex_;
    std::vector<Value> records_;
};

// A random version-4 UUID in its 36-character text form (lower case).
std::string makeUUID();
std::string toUpperASCII(std::string text);

} // namespace platform
