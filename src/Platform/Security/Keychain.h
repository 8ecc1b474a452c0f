#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Core/CoalescedWrite.h"

namespace platform {

enum class KeychainStatus {
    Success,
    ItemNotFound,
    Insecure, // a folder or file of the store can be reached by others: nothing is read or written
    Corrupt,  // the store cannot be decrypted or parsed
    IOError,
};

const char* keychainStatusText(KeychainStatus status);

// Secrets by service and account. The file form keeps every item in one
// AES-256-GCM encrypted file in an owner-only folder beside the user defaults
// (<data root>/Library/Keychains), sealed under the SecretKey, which lives
// apart from the data root (SealedFile.h). The in-memory form is for tests.
class Keychain {
public:
    struct InMemory {};

    // Follows the current data root, so a new root means a new keychain.
    Keychain();
    explicit Keychain(std::filesystem::path folder);
    explicit Keychain(InMemory);
    Keychain(const Keychain&) = delete;
    Keychain& operator=(const Keychain&) = delete;

    // The app's keychain (files under the data root unless tests switch it).
    static Keychain& shared();
    // Tests: true gives the shared keychain a fresh in-memory store, false
    // puts it back on the data root's files.
    static void setSharedInMemory(bool inMemory);

    // Adds or replaces the item.
    KeychainStatus set(std::string_view service, std::string_view account, std::string_view secret);
    // nullopt with ItemNotFound when there is none, or the failure.
    std::optional<std::string> get(std::string_view service, std::string_view account,
                                   KeychainStatus* status = nullptr) const;
    KeychainStatus remove(std::string_view service, std::string_view account);
    // Removes every item of the service; Success also when it had none.
    KeychainStatus removeAll(std::string_view service);
    // Accounts of the service's items, sorted.
    std::vector<std::string> accounts(std::string_view service, KeychainStatus* status = nullptr) const;

    // At start, before any sealed file is read or written: sweeps what
    // killed runs left in the key folder and moves a key that an older
    // version kept beside the store into the key folder. When the key folder
    // already has another key, the store is sealed again under that one.
    KeychainStatus moveOlderKey();

    bool isInMemory() const;
    // Folder of the file form (empty in memory).
    std::filesystem::path folder() const;

    using Items = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

private:
    enum class Mode { DataRoot, Folder, Memory };
    KeychainStatus load(Items& items) const;
    KeychainStatus store(const Items& items);
    void writeUnwritten();
    template <typename Fn>
    KeychainStatus modify(Fn&& change);

    mutable std::mutex mutex_;
    Mode mode_;
    std::filesystem::path folder_;
    Items memory_;
    // Items changed in this run-loop turn, written when it ends.
    std::optional<Items> unwritten_;
    CoalescedWrite writes_{[this] { writeUnwritten(); }};
};

} // namespace platform
