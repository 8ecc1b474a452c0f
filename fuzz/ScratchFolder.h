// A folder of this fuzzing process's own, in memory where the machine has
// it, removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Platform/Core/Paths.h"

namespace fuzzing {

inline std::filesystem::path& scratchFolderPath() {
    static std::filesystem::path dir;
    return dir;
}

inline void removeScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(scratchFolderPath(), ec);
}

// Made on the first call; `created` says whether this call made it.
inline const std::filesystem::path& scratchFolder(const std::string& name, bool* created = nullptr) {
    auto& dir = scratchFolderPath();
    if (created) *created = dir.empty();
    if (dir.empty()) {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                   : std::filesystem::temp_directory_path();
        dir = base / (name + "-" + std::to_string(::getpid()));
        platform::createPrivateDirectories(dir);
        std::atexit(removeScratchFolder);
    }
    return dir;
}

} // namespace fuzzing
