/*
 * Holds one process-wide set of server and credential values behind a mutex, handing out copies so
 * that no caller keeps a reference into shared state.
 */
#include "Foundation/URLManager.h"

URLManager& URLManager::sharedInstance() {
    static URLManager* instance = new URLManager(); // lives for the process
    return *instance;
}

// Defines one locked getter and setter pair per field; the getter's name must match a Snapshot
// member.
#define KVT_URLMANAGER_FIELD(getter, setter)                            \
    std::optional<std::string> URLManager::getter() const {            \
        std::lock_guard<std::mutex> lock(mutex_);                       \
        return values_.getter;                                          \
    }                                                                   \
    void URLManager::setter(std::optional<std::string> v) {            \
        std::lock_guard<std::mutex> lock(mutex_);                       \
        values_.getter = std::move(v);                                  \
    }

KVT_URLMANAGER_FIELD(apiserver, setApiserver)
KVT_URLMANAGER_FIELD(browseserver, setBrowseserver)
KVT_URLMANAGER_FIELD(browseUsername, setBrowseUsername)
KVT_URLMANAGER_FIELD(browsePassword, setBrowsePassword)
#undef KVT_URLMANAGER_FIELD

URLManager::Snapshot URLManager::snapshot() const {
    // One lock covers all four values, so a user name and password come from the same moment,
    // which two separate getter calls can't promise.
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

void URLManager::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    values_ = Snapshot{};
}
