#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The one key that seals the app's secrets at rest (the keychain's store and
// the cookie file) with AES-256-GCM: 32 random bytes in the owner-only file
// "keychain.key" of the key folder. That folder lies apart from the data
// folder, so a copy of the data folder alone does not decrypt.
class SecretKey {
public:
    // An explicit folder (the --keys option, tests); empty goes back to the
    // configuration's "keychain.keyFolder", else $XDG_CONFIG_HOME/kvt-tablet
    // (~/.config/kvt-tablet).
    static void setFolder(const std::filesystem::path& folder);
    static std::filesystem::path folder();
    static std::filesystem::path file();
};

enum class SealedStatus {
    Success,
    Missing,   // no such file
    Insecure,  // the file, the key or a folder can be reached by others
    Corrupt,   // cannot be decrypted (damaged, or sealed under another key)
    NotSealed, // a file of the older, clear form
    IOError,
};

// Seals `plain` under the key (made when there is none) and writes it
// atomically as an owner-only file.
SealedStatus writeSealedFile(const std::filesystem::path& path, std::string_view plain);
// Why `file` or the key cannot be used safely (SealedStatus::Insecure) and
// what the user can do about it, as a clause for a console line.
std::string insecureSealingText(const std::filesystem::path& file);
// Reads and opens a sealed file. A readable file that is not sealed comes
// back in `plain` as it is, with NotSealed, so callers can take over an
// older clear file.
SealedStatus readSealedFile(const std::filesystem::path& path, std::string& plain);

} // namespace platform
