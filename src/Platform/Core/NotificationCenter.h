#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"

namespace platform {

struct Notification {
    std::string name;
    Value object;           // e.g. the heartbeat's tick count
    Value userInfo;         // a dictionary or nil
    const void* sender = nullptr;
};

// Observers by name with an owner token; delivery is synchronous on the
// posting thread, in registration order.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    void addObserver(const void* owner, const std::string& name, Handler handler);
    void removeObserver(const void* owner, const std::string& name);
    void removeObserver(const void* owner); // every name of the owner
    void post(const std::string& name, Value object = Value(), Value userInfo = Value(),
              const void* sender = nullptr);
    std::size_t observerCount(const std::string& name) const;

    // Every post, to any name (used by the test recorder).
    using Tap = std::function<void(const Notification&)>;
    std::uint64_t addTap(Tap tap);
    void removeTap(std::uint64_t id);

private:
    struct Entry {
        const void* owner;
        std::string name;
        std::shared_ptr<Handler> handler;
        std::shared_ptr<bool> alive;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Tap>>> taps_;
    std::uint64_t nextTap_ = 1;
};

// Records what is posted on the default center while it lives.
class NotificationRecorder {
public:
    NotificationRecorder();
    ~NotificationRecorder();
    std::vector<Notification> all() const;
    std::vector<Notification> named(const std::string& name) const;
    std::size_t count(const std::string& name) const { return named(name).size(); }
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Notification> log_;
    std::uint64_t tap_;
};

} // namespace platform
