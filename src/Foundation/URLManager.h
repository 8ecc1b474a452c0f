#pragma once

#include <mutex>
#include <optional>
#include <string>

// The two base URLs and the browse credentials every request is built on.
// Written on the main thread; read from any thread as consistent copies.
class URLManager {
public:
    static URLManager& sharedInstance();

    std::optional<std::string> apiserver() const;
    std::optional<std::string> browseserver() const;
    std::optional<std::string> browseUsername() const;
    std::optional<std::string> browsePassword() const;
    void setApiserver(std::optional<std::string> v);
    void setBrowseserver(std::optional<std::string> v);
    void setBrowseUsername(std::optional<std::string> v);
    void setBrowsePassword(std::optional<std::string> v);

    struct Snapshot {
        std::optional<std::string> apiserver, browseserver, browseUsername, browsePassword;
    };
    Snapshot snapshot() const;
    void reset(); // back to nil values (tests)

private:
    URLManager() = default;
    mutable std::mutex mutex_;
    Snapshot values_;
};
