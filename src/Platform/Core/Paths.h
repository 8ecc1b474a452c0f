#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
// The same for the file `name` in the folder open as `folder`, following no link.
bool writeFileAtomicallyUnsyncedAt(int folder, const std::string& name, std::string_view contents);
// Tests: the name the next temporary file of the writes above takes when
// the file written is `name` ("<name>.tmp.<pid>.<n>").
std::string nextTemporaryFileName(const std::string& name);
// fsync calls made by the writes above in this process.
std::size_t fileSyncCount();
// Makes the writes above fail as on a full disk (the old file stays), until
// turned off: what the platform's storage does when space runs out.
void simulateFullDisk(bool full);
std::optional<std::string> readFile(const std::filesystem::path& path);

enum class OwnFileRead {
    Ok,
    Missing,
    Refused,  // a symbolic link, no regular file, not the user's (or, owner-only, open to others)
    TooLarge,
    Error,
};
const char* ownFileReadText(OwnFileRead result);

// The most any of the app's own data files may hold.
inline constexpr std::size_t kMaxOwnFileBytes = 16u << 20;

// Reads a file of the user's own without following links, without opening
// a FIFO or device for reading, and only up to `maxBytes`. With `ownerOnly`
// the file must also be closed to group and others.
OwnFileRead readOwnFile(const std::filesystem::path& path, std::string& out, std::size_t maxBytes = kMaxOwnFileBytes,
                        bool ownerOnly = false);

// A data file (user defaults, reminders) as readOwnFile reads it; one that
// cannot be read is set aside (setDataFileAside) and nothing comes back.
std::optional<std::string> readDataFile(const std::filesystem::path& path, const std::string& owner);
// Moves an unusable data file to "<name>.unreadable", so the app starts with
// an empty one without losing it, and says so once on the console.
void setDataFileAside(const std::filesystem::path& path, const std::string& owner, const std::string& reason);

// Removes what writeFileAtomically leaves when a process dies mid-write
// ("<name>.tmp.<pid>.<n>" of other processes), only where the app itself
// writes that way: beside each of `files`, and for any name directly in each
// of `folders` (folders that hold nothing but the app's own files). Only safe
// while this process holds the data folder (DataFolderLock). Returns the count.
std::size_t sweepStaleTemporaryFiles(const std::vector<std::filesystem::path>& files,
                                     const std::vector<std::filesystem::path>& folders);
// The same for one file's temporary files beside it, under a lock of the caller's.
std::size_t sweepStaleTemporaryFilesOf(const std::filesystem::path& file);
// Whether a file name is that of another process's temporary file.
bool isStaleTemporaryFileName(const std::string& name);

// One process at a time on a data folder: an exclusive lock on "<root>/.lock"
// that lasts until the process exits.
class DataFolderLock {
public:
    // Empty when this process now holds the folder; otherwise one line that
    // names the process holding it.
    static std::string acquire(const std::filesystem::path& root);
};

} // namespace platform
