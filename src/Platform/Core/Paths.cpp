/*
 * Decides where the program keeps its data and reads, replaces and cleans up files there. Writes
 * go to a temporary file beside the target, which is then renamed over it, so a reader sees the
 * old contents or the new, not a mixture. Temporary names carry the writer's pid, by which the
 * sweeps recognise what other processes left behind. DataFolderLock keeps a second process out of
 * the same data folder. Data files are read through checks on the opened descriptor, and one that
 * fails them is renamed aside so the caller can start empty.
 */
#include "Platform/Core/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

#include "Platform/Core/Console.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
std::mutex& pathsMutex() {
    static std::mutex m;
    return m;
}
fs::path& rootSlot() {
    static fs::path p;
    return p;
}
fs::path& resourcesSlot() {
    static fs::path p;
    return p;
}

// An environment variable that is set but empty counts as unset and falls through to the next
// choice.
fs::path defaultRoot() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "kvt-tablet";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "kvt-tablet";
    return fs::temp_directory_path() / "kvt-tablet";
}

// Returns the path even when the folder could not be created; the failure then shows when the
// caller uses it.
fs::path ensured(const fs::path& p) {
    createPrivateDirectories(p);
    return p;
}
} // namespace

void Paths::setDataRoot(const fs::path& root) {
    std::lock_guard<std::mutex> lock(pathsMutex());
    rootSlot() = root;
}

fs::path Paths::dataRoot() {
    std::lock_guard<std::mutex> lock(pathsMutex());
    // The default is worked out once and remembered, so later changes to the environment have no
    // effect. Setting an empty root makes the next call work it out again.
    if (rootSlot().empty()) rootSlot() = defaultRoot();
    return rootSlot();
}

fs::path Paths::documents() { return ensured(dataRoot() / "Documents"); }
fs::path Paths::caches() { return ensured(dataRoot() / "Library" / "Caches"); }
fs::path Paths::preferences() { return ensured(dataRoot() / "Library" / "Preferences"); }

void Paths::setResourcesDir(const fs::path& dir) {
    std::lock_guard<std::mutex> lock(pathsMutex());
    resourcesSlot() = dir;
}

fs::path Paths::resources() {
    std::lock_guard<std::mutex> lock(pathsMutex());
    if (resourcesSlot().empty()) resourcesSlot() = fs::path(KVT_SOURCE_DIR) / "resources";
    return resourcesSlot();
}

fs::path Paths::resource(const std::string& name) { return resources() / name; }

// Creates missing parents first, by recursion: for /a/b/c with only /a present, it makes /a/b and
// then /a/b/c, both with mode 0700. Folders that exist keep their mode. On failure `why`, if
// given, names the folder that could not be made.
bool createPrivateDirectories(const fs::path& dir, std::string* why) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    // "bare" has no parent in its text: its parent is the working folder.
    const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
    // Ends the recursion: the parent of "/" is "/" itself, and an empty path has nothing to
    // create.
    if (dir.empty() || parent == dir) {
        if (why) *why = "cannot create the folder " + dir.string();
        return false;
    }
    if (!fs::exists(parent, ec) && !createPrivateDirectories(parent, why)) return false;
    // EEXIST is not yet a failure, as another process may have just made the folder; the check
    // below tells that from a file of the same name.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (why) *why = "cannot create the folder " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    if (fs::is_directory(dir, ec)) return true;
    if (why) *why = dir.string() + " is not a folder";
    return false;
}

namespace {
std::atomic<std::size_t> syncs{0};
std::atomic<bool> diskFull{false};

int countedSync(int fd) {
    syncs.fetch_add(1, std::memory_order_relaxed);
    return ::fsync(fd);
}

std::atomic<unsigned> temporaryFiles{0};

// For name "a.json", pid 41 and number 0 this gives "a.json.tmp.41.0", the form
// temporaryFileOwner() parses.
std::string temporaryFileName(const std::string& name, unsigned number) {
    std::ostringstream tmpName;
    tmpName << name << ".tmp." << ::getpid() << "." << number;
    return tmpName.str();
}

// The temporary file is made in `folder` and renamed over `name` there; it
// follows no link, and a link in place of `name` is replaced, not followed.
bool writeReplacingAt(int folder, const std::string& name, std::string_view contents, fs::perms mode, bool durable) {
    auto create = [&](const std::string& tmp) {
        // O_EXCL makes an existing name fail with EEXIST instead of opening it, so two writers
        // cannot share a temporary file.
        return ::openat(folder, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode));
    };
    // This process never takes a name twice: one that is there already was
    // left by an earlier process of the same pid (the rule in a container)
    // killed mid-write, and is replaced. One that cannot be (a folder) gives
    // way to the next name.
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        tmp = temporaryFileName(name, temporaryFiles++);
        fd = create(tmp);
        // Only a taken name is worth another attempt; an error such as a missing permission would
        // meet the next name too.
        if (fd >= 0 || errno != EEXIST) break;
        if (::unlinkat(folder, tmp.c_str(), 0) == 0) fd = create(tmp);
    }
    if (fd < 0) return false;
    const char* p = contents.data();
    std::size_t left = contents.size();
    // The simulated full disk fails here, after the file is created, so the cleanup of a real
    // write error runs as well.
    bool ok = !diskFull.load(std::memory_order_relaxed);
    // write() may take only part: if 4 of 10 bytes go out, the loop goes on with the remaining 6.
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (ok && durable && countedSync(fd) != 0) ok = false;
    // Closed even after an earlier error, to release the descriptor; close() can itself report a
    // delayed write error.
    if (::close(fd) != 0) ok = false;
    if (ok && ::renameat(folder, tmp.c_str(), folder, name.c_str()) != 0) ok = false;
    // A failed write leaves the old target in place and removes only the temporary file.
    if (!ok) ::unlinkat(folder, tmp.c_str(), 0);
    return ok;
}

bool writeReplacing(const fs::path& path, std::string_view contents, fs::perms mode, bool durable) {
    if (path.has_parent_path()) createPrivateDirectories(path.parent_path());
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // O_PATH is enough for the *at calls and needs no read permission on the folder, but such a
    // descriptor cannot be synced, hence the second open below.
    int folder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool ok = writeReplacingAt(folder, path.filename().string(), contents, mode, durable);
    ::close(folder);
    if (!ok) return false;
    if (durable && path.has_parent_path()) {
        // Syncing the folder makes the rename itself durable. Its failure does not change the
        // result, since the new contents are already in place.
        int dfd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            countedSync(dfd);
            ::close(dfd);
        }
    }
    return true;
}

} // namespace

bool writeFileAtomically(const fs::path& path, std::string_view contents, fs::perms mode) {
    return writeReplacing(path, contents, mode, true);
}

// Still atomic for readers, but after a power failure the latest write may be lost.
bool writeFileAtomicallyUnsynced(const fs::path& path, std::string_view contents) {
    return writeReplacing(path, contents, fs::perms::owner_read | fs::perms::owner_write, false);
}

// `folder` is an open directory descriptor that stays the caller's to close; `name` is resolved
// within it.
bool writeFileAtomicallyUnsyncedAt(int folder, const std::string& name, std::string_view contents) {
    return writeReplacingAt(folder, name, contents, fs::perms::owner_read | fs::perms::owner_write, false);
}

std::size_t fileSyncCount() { return syncs.load(std::memory_order_relaxed); }

// Reads the counter without advancing it, so the answer holds only until the next write takes that
// number.
std::string nextTemporaryFileName(const std::string& name) { return temporaryFileName(name, temporaryFiles.load()); }

void simulateFullDisk(bool full) { diskFull.store(full, std::memory_order_relaxed); }

namespace {
// "<name>.tmp.<pid>.<n>": the pid, or 0 when the name is not of that form.
long temporaryFileOwner(const std::string& name) {
    // The last ".tmp." counts, so a target whose own name contains it still parses:
    // "a.tmp.b.tmp.12.3" yields pid 12.
    auto at = name.rfind(".tmp.");
    if (at == std::string::npos || at == 0) return 0;
    std::string rest = name.substr(at + 5);
    auto dot = rest.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size()) return 0;
    // Apart from the first dot only digits pass, so "12.3" is accepted while "12.3.4" and "12.x"
    // are not.
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (i != dot && (rest[i] < '0' || rest[i] > '9')) return 0;
    return std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
}

bool isStaleTemporaryFile(const fs::path& path) { return isStaleTemporaryFileName(path.filename().string()); }
} // namespace

// Files with this process's pid are spared, as a write may be under way. Any other pid counts as
// stale without asking whether that process still runs, so sweep only folders no other process is
// writing to.
bool isStaleTemporaryFileName(const std::string& name) {
    long owner = temporaryFileOwner(name);
    return owner != 0 && owner != static_cast<long>(::getpid());
}

// For `files` only the leftovers of those names go; in `folders` every stale temporary file goes,
// whatever its target. Subfolders are not entered, and a folder that cannot be listed adds nothing
// to the count.
std::size_t sweepStaleTemporaryFiles(const std::vector<fs::path>& files, const std::vector<fs::path>& folders) {
    std::size_t removed = 0;
    for (const auto& file : files) removed += sweepStaleTemporaryFilesOf(file);
    for (const auto& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec) || !isStaleTemporaryFile(it->path())) continue;
            std::error_code rm;
            if (fs::remove(it->path(), rm)) ++removed;
        }
    }
    return removed;
}

std::size_t sweepStaleTemporaryFilesOf(const fs::path& file) {
    std::size_t removed = 0;
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // rfind() from position 0 tests the start only, so leftovers of neighbouring files stay.
        if (name.rfind(prefix, 0) != 0 || !it->is_regular_file(ec) || !isStaleTemporaryFile(it->path())) continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

// Returns an empty string once the lock is held, otherwise a message for the user.
std::string DataFolderLock::acquire(const fs::path& root) {
    if (std::string why; !createPrivateDirectories(root, &why)) return "the data folder cannot be used: " + why;
    fs::path file = root / ".lock";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return "cannot lock the data folder " + root.string() + ": " + std::strerror(errno);
    // The kernel drops the lock when the process ends, even by a crash, so a leftover .lock file
    // blocks nobody. A second acquire() in the same process opens the file anew and is refused as
    // well.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        std::string holder = readFile(file).value_or("");
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
        ::close(fd);
        return "the data folder " + root.string() + " is in use by process " +
               (holder.empty() ? std::string("(unknown)") : holder) + "; stopping";
    }
    // Kept open (and so locked) until the process exits.
    std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied only after the lock is won, so a refused process does not wipe the holder's pid; a
    // shorter pid would otherwise leave old digits behind it.
    if (::ftruncate(fd, 0) == 0) {
        ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)n;
    }
    return {};
}

// An empty file gives an empty string, while one that cannot be opened gives none. Unlike
// readOwnFile() it follows links and has no size limit.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const char* ownFileReadText(OwnFileRead result) {
    switch (result) {
    case OwnFileRead::Ok: return "read";
    case OwnFileRead::Missing: return "missing";
    case OwnFileRead::Refused: return "not a regular file of this user";
    case OwnFileRead::TooLarge: return "too large";
    case OwnFileRead::Error: return "unreadable";
    }
    return "unreadable";
}

// The checks run on the opened descriptor so the file cannot be swapped in between.
OwnFileRead readOwnFile(const fs::path& path, std::string& out, std::size_t maxBytes, bool ownerOnly) {
    out.clear();
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return OwnFileRead::Missing;
        // With O_NOFOLLOW, a link as the last path component fails with ELOOP.
        if (errno == ELOOP) return OwnFileRead::Refused;
        return OwnFileRead::Error;
    }
    struct stat st {};
    OwnFileRead result = OwnFileRead::Ok;
    // With ownerOnly, any permission for group or others refuses the file: 0600 passes, 0640 does
    // not. A size equal to maxBytes is still allowed.
    if (::fstat(fd, &st) != 0) result = OwnFileRead::Error;
    else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (ownerOnly && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0))
        result = OwnFileRead::Refused;
    else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) result = OwnFileRead::TooLarge;
    if (result != OwnFileRead::Ok) {
        ::close(fd);
        return result;
    }
    // Read straight into the result (no copies of a secret left behind),
    // one byte beyond the size to see a file that grew past the cap.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        // A 100-byte file gets a 101-byte buffer, so the spare byte lets the next read() report
        // the end without growing. A file that grew doubles the buffer, up to maxBytes + 1;
        // filling that proves it is over the cap.
        if (used == out.size()) {
            if (out.size() > maxBytes) {
                result = OwnFileRead::TooLarge;
                break;
            }
            out.resize(std::min(out.size() * 2, maxBytes + 1));
        }
        ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            result = OwnFileRead::Error;
            break;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (result != OwnFileRead::Ok) {
        // Overwritten first, because clear() resets the length but leaves the bytes in memory.
        std::fill(out.begin(), out.end(), '\0');
        out.clear();
        return result;
    }
    out.resize(used);
    return OwnFileRead::Ok;
}

// An earlier file set aside under the same name is replaced. If the rename fails, the log line
// simply omits that part.
void setDataFileAside(const fs::path& path, const std::string& owner, const std::string& reason) {
    fs::path aside = path;
    aside += ".unreadable";
    // rename() moves a link or a FIFO itself, never what it points at.
    bool moved = ::rename(path.c_str(), aside.c_str()) == 0;
    Console::log(owner + ": " + path.string() + " is " + reason + "; " +
                 (moved ? "set aside as " + aside.filename().string() + ", " : "") + "starting empty");
}

std::optional<std::string> readDataFile(const fs::path& path, const std::string& owner) {
    std::string text;
    OwnFileRead result = readOwnFile(path, text);
    if (result == OwnFileRead::Ok) return text;
    // A missing file is the normal first start and is not logged; any other failure moves the file
    // out of the way. Either way the caller gets none, whereas an empty file gives an empty
    // string.
    if (result != OwnFileRead::Missing) setDataFileAside(path, owner, ownFileReadText(result));
    return std::nullopt;
}

} // namespace platform
