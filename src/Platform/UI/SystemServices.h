#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/UI/Image.h"

namespace platform {

// ---------------------------------------------------------------------------
// Network reachability. One status for the process; each started notifier
// posts "kNetworkReachabilityChangedNotification" (sender: the notifier) when
// the status changes.

inline constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

enum class NetworkStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& host);
    ~Reachability();

    bool startNotifier();
    void stopNotifier();
    bool isNotifying() const { return notifying_; }
    NetworkStatus currentReachabilityStatus() const;
    bool isReachable() const { return currentReachabilityStatus() != NetworkStatus::NotReachable; }
    const std::string& hostName() const { return host_; }

    // Host hook: the system's network changes (posts from every running notifier).
    static void simulateStatus(NetworkStatus status);
    static NetworkStatus status();
    static void reset();

private:
    Reachability() = default;
    std::string host_;
    bool notifying_ = false;
};

// ---------------------------------------------------------------------------

// The general pasteboard.
class Pasteboard {
public:
    static Pasteboard& general();
    std::optional<std::string> string() const { return string_; }
    void setString(std::string s) { string_ = std::move(s); ++changeCount_; }
    std::shared_ptr<Image> image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); ++changeCount_; }
    int changeCount() const { return changeCount_; }
    void reset() { string_.reset(); image_.reset(); changeCount_ = 0; }

private:
    std::optional<std::string> string_;
    std::shared_ptr<Image> image_;
    int changeCount_ = 0;
};

// ---------------------------------------------------------------------------

inline constexpr const char* kAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
inline constexpr const char* kAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* kAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";

// The shared audio session. A test can make the next calls fail.
class AudioSession {
public:
    static AudioSession& shared();
    // False with the error text when it fails.
    bool setCategory(const std::string& category, std::string* error = nullptr);
    bool setActive(bool active, std::string* error = nullptr);
    const std::string& category() const { return category_; }
    bool isActive() const { return active_; }

    // Host hook: every call fails with this description until cleared.
    void injectFailure(std::optional<std::string> description) { failure_ = std::move(description); }
    void reset();

private:
    std::string category_ = kAudioSessionCategorySoloAmbient;
    bool active_ = false;
    std::optional<std::string> failure_;
};

// ---------------------------------------------------------------------------

// File bookmarks: data that finds a file again later. Resolving fails (no
// URL) when the file is gone or was replaced by another one.
class FileBookmark {
public:
    // Nothing for a path that is not an existing regular file.
    static std::optional<Bytes> create(const std::filesystem::path& file);
    // The file's path; isStale is set when the file was replaced under that name.
    static std::optional<std::filesystem::path> resolve(const Bytes& bookmark, bool* isStale = nullptr);
};

} // namespace platform
