/*
 * Keeps string tables in one process-wide map behind one mutex; lookups return copies, so a result
 * stays valid after its table is replaced or reset.
 */
#include "Platform/Core/Localization.h"

#include <mutex>

namespace platform {

namespace {

std::mutex& tablesMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, std::map<std::string, std::string>>& tables() {
    static std::map<std::string, std::map<std::string, std::string>> t;
    return t;
}

} // namespace

std::string Localization::localizedString(const std::string& key, const std::string& value, const std::string& table) {
    {
        std::lock_guard<std::mutex> lock(tablesMutex());
        // An empty table name means the default table, and find() keeps a lookup from creating an
        // empty one.
        auto t = tables().find(table.empty() ? "Localizable" : table);
        if (t != tables().end())
            if (auto it = t->second.find(key); it != t->second.end()) return it->second;
    }
    return value.empty() ? key : value;
}

void Localization::setTable(const std::string& table, std::map<std::string, std::string> strings) {
    std::lock_guard<std::mutex> lock(tablesMutex());
    // Replaces the whole table; strings from an earlier call are not merged in.
    tables()[table] = std::move(strings);
}

void Localization::reset() {
    std::lock_guard<std::mutex> lock(tablesMutex());
    tables().clear();
}

} // namespace platform
