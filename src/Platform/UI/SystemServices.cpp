/*
 * Keeps network status, pasteboard and audio session as process-wide state built on first use, and
 * turns files into bookmarks and back. Reachability objects share one status, which changes
 * through simulateStatus() or reset() rather than by probing a network; simulateStatus() posts a
 * notification for each object whose notifier is running. The audio session accepts changes unless
 * a failure has been set. Bookmarks hold no shared state: resolve() reads the prefixed JSON that
 * create() writes and compares it with the file now at that path.
 */
#include "Platform/UI/SystemServices.h"

#include <algorithm>
#include <sys/stat.h>

#include "Platform/Core/NotificationCenter.h"
#include <nlohmann/json.hpp>

#include "Platform/Core/ValueJson.h"

namespace platform {

// ---------------------------------------------------------------------------
// Reachability

namespace {
struct ReachabilityState {
    NetworkStatus status = NetworkStatus::ReachableViaWiFi;
    // Weak, so a running notifier doesn't keep its object alive.
    std::vector<std::weak_ptr<Reachability>> notifiers;
};
ReachabilityState& reach() {
    static ReachabilityState s;
    return s;
}
} // namespace

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    return std::shared_ptr<Reachability>(new Reachability());
}

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& host) {
    auto r = std::shared_ptr<Reachability>(new Reachability());
    // The host is only stored; the status reported is the shared one, whatever the host.
    r->host_ = host;
    return r;
}

Reachability::~Reachability() {
    if (notifying_) {
        auto& list = reach().notifiers;
        // By now this object's own weak entry has expired, so clearing expired entries removes it
        // without comparing addresses.
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
    }
}

bool Reachability::startNotifier() {
    // A second start adds no second entry, which would post each change twice.
    if (notifying_) return true;
    notifying_ = true;
    // The object must be owned by a shared_ptr, as the factories arrange; otherwise this entry
    // would be empty and never notified.
    reach().notifiers.push_back(weak_from_this());
    return true;
}

void Reachability::stopNotifier() {
    if (!notifying_) return;
    notifying_ = false;
    auto& list = reach().notifiers;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const auto& w) { auto p = w.lock(); return !p || p.get() == this; }),
               list.end());
}

NetworkStatus Reachability::currentReachabilityStatus() const { return reach().status; }
NetworkStatus Reachability::status() { return reach().status; }

void Reachability::simulateStatus(NetworkStatus status) {
    auto& s = reach();
    if (s.status == status) return;
    // Stored before posting, so observers that ask for the status get the new one. Setting the
    // current status again posts nothing.
    s.status = status;
    // Strong references are gathered first because an observer may start, stop or release a
    // notifier, changing the list during the walk. One stopped midway still posts this round.
    std::vector<std::shared_ptr<Reachability>> running;
    for (auto& w : s.notifiers)
        if (auto r = w.lock()) running.push_back(r);
    for (auto& r : running)
        NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, Value(), Value(), r.get());
}

void Reachability::reset() {
    // Goes back to the starting status without posting a notification.
    reach().status = NetworkStatus::ReachableViaWiFi;
    reach().notifiers.clear();
}

// ---------------------------------------------------------------------------

Pasteboard& Pasteboard::general() {
    static Pasteboard p;
    return p;
}

AudioSession& AudioSession::shared() {
    static AudioSession s;
    return s;
}

bool AudioSession::setCategory(const std::string& category, std::string* error) {
    // While a failure is set the category stays as it was and the message is copied out if the
    // caller gave a place for it. On success, error is left untouched.
    if (failure_) {
        if (error) *error = *failure_;
        return false;
    }
    category_ = category;
    return true;
}

bool AudioSession::setActive(bool active, std::string* error) {
    if (failure_) {
        if (error) *error = *failure_;
        return false;
    }
    active_ = active;
    return true;
}

void AudioSession::reset() {
    category_ = kAudioSessionCategorySoloAmbient;
    active_ = false;
    // Clearing the failure lets setCategory() and setActive() succeed again.
    failure_.reset();
}

// ---------------------------------------------------------------------------
// Bookmarks: the absolute path with the file's identity (device and inode),
// so a file replaced under the same name reads as stale.

std::optional<Bytes> FileBookmark::create(const std::filesystem::path& file) {
    std::error_code ec;
    // Made absolute so the bookmark still resolves after the working directory changes.
    auto absolute = std::filesystem::absolute(file, ec);
    // The error_code overloads report trouble without throwing; a directory or a missing file
    // yields no bookmark.
    if (ec || !std::filesystem::is_regular_file(absolute, ec)) return std::nullopt;
    struct stat st {};
    if (::stat(absolute.c_str(), &st) != 0) return std::nullopt;
    Value v = Value::dictionary({{"path", absolute.string()},
                                 {"device", static_cast<long long>(st.st_dev)},
                                 {"inode", static_cast<long long>(st.st_ino)}});
    std::string text = "kvtbookmark1:" + toJson(v).dump();
    return Bytes(text.begin(), text.end());
}

std::optional<std::filesystem::path> FileBookmark::resolve(const Bytes& bookmark, bool* isStale) {
    if (isStale) *isStale = false;
    std::string text(bookmark.begin(), bookmark.end());
    const std::string prefix = "kvtbookmark1:";
    // Matches only at position 0, so data without this prefix is refused before any parsing.
    if (text.rfind(prefix, 0) != 0) return std::nullopt;
    auto json = parseJson(text.substr(prefix.size()));
    if (json.is_discarded()) return std::nullopt;
    Value v = fromJson(json);
    const Value* parsed = &v;
    if (!parsed->isDictionary()) return std::nullopt;
    std::filesystem::path path = parsed->objectOrNilForKey("path").asString();
    if (path.empty()) return std::nullopt;
    struct stat st {};
    // A file that is gone, or a directory in its place, gives no path at all rather than a stale
    // one. A moved file isn't followed.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Either number differing is enough. If inode 100 was saved and a new file with inode 101 took
    // the name, the path is still returned, marked stale; rewriting the file in place keeps its
    // inode and reads as current.
    bool stale = static_cast<long long>(st.st_dev) != parsed->objectOrNilForKey("device").integerValue() ||
                 static_cast<long long>(st.st_ino) != parsed->objectOrNilForKey("inode").integerValue();
    if (isStale) *isStale = stale;
    return path;
}

} // namespace platform
