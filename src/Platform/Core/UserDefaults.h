#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Core/CoalescedWrite.h"
#include "Platform/Core/Value.h"

namespace platform {

// String keys to Values, persisted as one JSON file written atomically (the
// changes of one run-loop turn in one write, when the turn ends).
// The registration domain is consulted last and never written.
class UserDefaults {
public:
    // The app's defaults, in <preferences>/<bundle identifier>.json.
    static UserDefaults& standard();
    static std::filesystem::path standardFile();
    // Re-opens the standard defaults from a file (tests, a new data root).
    static void resetStandard(const std::filesystem::path& file);

    explicit UserDefaults(std::filesystem::path file); // empty path: in memory only

    Value object(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const; // strings, and numbers as text
    bool boolValue(const std::string& key) const; // true, non-zero number, or text starting Y/y/T/t/1-9
    std::int64_t integer(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    Value array(const std::string& key) const;      // nil unless an array
    Value dictionary(const std::string& key) const; // nil unless a dictionary

    void set(const std::string& key, Value value); // nil removes
    void remove(const std::string& key);
    bool synchronize(); // writes now

    void registerDefaults(const Value& dictionary);
    // Removes the whole persistent domain (the upgrade wipe).
    void removePersistentDomain();
    Value persistentDomain() const; // a deep copy of what is stored

    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    bool saveLocked();
    bool writeLocked();
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    Value store_ = Value(Dictionary());
    Value registration_ = Value(Dictionary());
    CoalescedWrite writes_{[this] {
        std::lock_guard<std::mutex> lock(mutex_);
        writeLocked();
    }};
};

} // namespace platform
