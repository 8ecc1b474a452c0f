#pragma once

// What the keychain and the sealed files share: owner-only file checks, the
// one key and AES-256-GCM sealing. Inside Platform/Security only.

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform::sealing {

constexpr std::size_t kKeySize = 32;

// Wipes a secret-bearing string before its memory is released.
struct Wiped {
    std::string text;
    ~Wiped();
};

struct Key {
    std::array<unsigned char, kKeySize> bytes{};
    ~Key();
};

enum class Found { Yes, Missing, Insecure, Error };

bool isPrivate(const struct stat& st);
// The folder must be a real directory of ours that nobody else can enter.
Found checkFolder(const std::filesystem::path& dir, bool create);
// Reads a regular owner-only file without following links.
Found readPrivateFile(const std::filesystem::path& path, std::string& out);

// The key of the key folder. A key still kept in `legacyFolder` (the older
// layout, beside the store) is moved to the key folder when that has none.
// With `create`, a missing or damaged key is replaced by a new one. Error:
// damaged or unreadable.
Found loadKey(Key& key, bool create, const std::filesystem::path& legacyFolder = {});
// A key file as it is, wherever it lies.
Found readKey(const std::filesystem::path& file, Key& key);
// Removes the temporary files that killed runs left in the key folder.
void sweepKeyFolder();

bool isSealed(std::string_view text);
bool seal(const Key& key, std::string_view plain, std::string& out);
bool unseal(const Key& key, std::string_view sealed, std::string& plain);

} // namespace platform::sealing
