#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Core/Value.h"

// The app's folder in the caches directory and file bookmarks kept in the
// user defaults (the splash images of the next start). Main thread.
class KVTFileManager {
public:
    KVTFileManager() = delete;
    using Path = std::filesystem::path;

    // <caches>/<bundle identifier>; not created here.
    static std::optional<Path> applicationCacheDirectory();
    // A bookmark of an existing file; nullopt on any error.
    static std::optional<platform::Bytes> bookmarkForURL(const Path& url);
    static void saveBookmarkInNSDefaults(const platform::Bytes& bookmark, const std::string& key);
    // Bookmarks the file under the key; clears the key when no bookmark can be made.
    static void createAndSaveBookmark(const Path& url, const std::string& key);
    static std::optional<platform::Bytes> getBookmarkFromNSDefaults(const std::string& key);
    // The file, or nullopt when it is gone or is no longer the bookmarked one.
    static std::optional<Path> urlForBookmark(const platform::Bytes& bookmark);
    static std::optional<Path> urlForNSDefaultBookmark(const std::string& key);
    // Removes the file when there is one; errors are ignored.
    static void deleteIfFileExistsWithUrl(const Path& url);
};

// General file utilities.
class FileManager {
public:
    FileManager() = delete;
    static std::string applicationDocumentsDirectory();
    static std::string applicationLibraryDirectory();
    // Each removes the item at the path (a folder with its contents); true on success.
    static bool deleteFile(const std::string& path);
    static bool deleteDirectory(const std::string& path);
    static bool deleteFilesInDirectory(const std::string& path);
    // Whether anything exists at the path.
    static bool doesFileExist(const std::string& path);
    static bool doesDirExist(const std::string& path);
    // Creates the folder with its parents when nothing is there; true when it exists afterwards.
    static bool createDirectory(const std::string& path);
    // Entries directly inside the folder that are not folders.
    static long fileCount(const std::string& path);
};
