#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"

namespace platform {

// The build's configuration values, from one JSON file (default
// config/app.json): environments, credentials, domains, service keys, the CA
// bundle to trust and host-to-address overrides. Nothing secret is compiled in.
class Configuration {
public:
    static Configuration& shared();

    // Loads a file; on failure keeps an empty configuration and returns false
    // with one line saying why in `problem` (for JSON, "line L, column C: ...").
    bool load(const std::filesystem::path& file, std::string* problem = nullptr);
    // Replaces the whole tree (tests).
    void setRoot(Value root, std::filesystem::path baseDir = {});
    std::filesystem::path defaultFile() const;

    // Lookup by dotted path ("environments.PROD.api"); nil when missing.
    Value value(const std::string& path) const;
    std::string string(const std::string& path, const std::string& fallback = "") const;
    bool boolean(const std::string& path, bool fallback = false) const;
    // A path value resolved against the configuration file's folder.
    std::filesystem::path filePath(const std::string& path) const;
    // Sets one value by dotted path (tests and command-line overrides).
    void set(const std::string& path, Value value);

    // Convenience readings used across the app.
    std::string webDomain() const { return string("webDomain"); }
    std::string cookieDomain() const { return string("cookieDomain"); }
    std::filesystem::path caBundle() const { return filePath("http.caBundle"); }
    // The most values (JSON) or elements and attributes (XML) one document
    // read from outside may hold ("limits.readerElements"); past it the
    // document counts as malformed. The default is far above any real answer.
    static constexpr std::size_t kDefaultReaderElements = 2'000'000;
    std::size_t readerElementLimit() const;
    // "host:port:address" entries for the HTTP layer's resolver.
    std::vector<std::string> resolveOverrides() const;

private:
    mutable std::mutex mutex_;
    Value root_ = Value(Dictionary());
    std::filesystem::path baseDir_;
    mutable std::atomic<std::size_t> readerElements_{0}; // 0 until looked up
};

} // namespace platform
