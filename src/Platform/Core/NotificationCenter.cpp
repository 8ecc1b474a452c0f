/*
 * Delivers named notifications to observers and to taps, which see every name. A post copies its
 * targets while holding the mutex and calls them after releasing it, so a handler may itself post,
 * add or remove observers without deadlocking. Each entry carries a shared alive flag, which
 * removal clears and a running post reads before each call. The recorder is a tap on the default
 * center that appends to its own log under its own mutex.
 */
#include "Platform/Core/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter(); // lives for the process
    return *center;
}

void NotificationCenter::addObserver(const void* owner, const std::string& name, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The handler is shared so that a post already under way can still hold it after the entry is
    // erased.
    entries_.push_back(Entry{owner, name, std::make_shared<Handler>(std::move(handler)),
                             std::make_shared<bool>(true)});
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) {
        // Clearing the flag reaches posts that copied this entry earlier; erasing alone would
        // affect later posts only.
        if (e.owner == owner && e.name == name) {
            *e.alive = false;
            return true;
        }
        return false;
    });
}

void NotificationCenter::removeObserver(const void* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) {
        if (e.owner == owner) {
            *e.alive = false;
            return true;
        }
        return false;
    });
}

void NotificationCenter::post(const std::string& name, Value object, Value userInfo, const void* sender) {
    Notification note{name, std::move(object), std::move(userInfo), sender};
    std::vector<std::pair<std::shared_ptr<Handler>, std::shared_ptr<bool>>> targets;
    std::vector<std::shared_ptr<Tap>> taps;
    {
        // The snapshot fixes who hears this post: an observer added by one of its handlers first
        // hears the next one.
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& e : entries_)
            if (e.name == name) targets.emplace_back(e.handler, e.alive);
        for (const auto& t : taps_) taps.push_back(t.second);
    }
    // Taps run before the observers, so a recorder logs a notification ahead of any that its
    // handlers post in turn.
    for (const auto& t : taps) (*t)(note);
    for (const auto& [handler, alive] : targets) {
        // An observer removed by an earlier handler of this post is not called.
        bool stillAlive;
        {
            // Held for the flag only; the mutex is not recursive, so a handler calling
            // removeObserver() under it would deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            stillAlive = *alive;
        }
        if (stillAlive) (*handler)(note);
    }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }));
}

std::uint64_t NotificationCenter::addTap(Tap tap) {
    std::lock_guard<std::mutex> lock(mutex_);
    taps_.emplace_back(nextTap_, std::make_shared<Tap>(std::move(tap)));
    // Ids start at 1 and are not reused after removal.
    return nextTap_++;
}

void NotificationCenter::removeTap(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(taps_, [&](const auto& t) { return t.first == id; });
}

NotificationRecorder::NotificationRecorder() {
    // The tap captures this, so the recorder must stay at one address until its destructor removes
    // the tap.
    tap_ = NotificationCenter::defaultCenter().addTap([this](const Notification& n) {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(n);
    });
}

NotificationRecorder::~NotificationRecorder() { NotificationCenter::defaultCenter().removeTap(tap_); }

std::vector<Notification> NotificationRecorder::all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

std::vector<Notification> NotificationRecorder::named(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Notification> out;
    for (const auto& n : log_)
        if (n.name == name) out.push_back(n);
    return out;
}

void NotificationRecorder::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

} // namespace platform
