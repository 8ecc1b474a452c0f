#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Core/Value.h"

namespace platform {

// The app's folders under one data root:
//   <root>/Documents, <root>/Library/Caches, <root>/Library/Preferences.
// Default root: $XDG_DATA_HOME/kvt-tablet (or ~/.local/share/kvt-tablet).
class Paths {
public:
    static void setDataRoot(const std::filesystem::path& root);
    static std::filesystem::path dataRoot();
    static std::filesystem::path documents();
    static std::filesystem::path caches();
    static std::filesystem::path preferences();
    // Resources shipped with the build (bundle images, JSON resources).
    static void setResourcesDir(const std::filesystem::path& dir);
    static std::filesystem::path resources();
    static std::filesystem::path resource(const std::string& name);
};

// Creates the folder (and parents) with owner-only permissions on what it
// creates; a relative path is taken from the working folder. On failure,
// `why` (when given) says what could not be made and why.
bool createPrivateDirectories(const std::filesystem::path& dir, std::string* why = nullptr);

// Writes to a temporary file beside the target, fsyncs it and renames it into
// place, so a crash mid-write never loses the previous contents.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write);
// The same without any fsync, for files that are copies of what can be had
// again (caches, downloads) or that may lose their last change on a power cut
// (user defaults): a killed process still leaves the old or the new file whole.
bool writeFileAtomicallyUnsynced(const std::filesystem::path& path, std::string_view contents);
// fsync calls made by the writes above in this process.
std::size_t fileSyncCount();
std::optional<std::string> readFile(const std::filesystem::path& path);

// Removes what writeFileAtomically leaves when a process dies mid-write
// ("<name>.tmp.<pid>.<n>" of other processes) anywhere under `dir`. Only safe
// while this process holds the folder (DataFolderLock). Returns the count.
std::size_t sweepStaleTemporaryFiles(const std::filesystem::path& dir);

// One process at a time on a data folder: an exclusive lock on "<root>/.lock"
// that lasts until the process exits.
class DataFolderLock {
public:
    // Empty when this process now holds the folder; otherwise one line that
    // names the process holding it.
    static std::string acquire(const std::filesystem::path& root);
};

} // namespace platform
