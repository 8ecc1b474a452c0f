#pragma once

// The trim that keeps the picture cache's folder within its bounds.

#include <filesystem>

namespace imagecache {

// Queues a trim of the folder, which FolderState has found wanted: it
// counts the folder and, past either bound, lets the oldest entries go
// (modification time, then name) until it holds three quarters of both.
void startTrim(const std::filesystem::path& folder);

} // namespace imagecache
