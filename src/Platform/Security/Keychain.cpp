/*
 * Keeps secrets in nested maps and treats an operation as work on the whole map: load it, look or
 * change, and store it if changed. Changes go through modify, which takes the instance mutex first
 * and then, for files, the process-wide file mutex; keep that order everywhere. load prefers
 * memory_, then unwritten_, then the sealed file, so a read sees a change whose disk write is
 * still waiting. writeUnwritten puts that change on disk later. Working copies of the items are
 * wiped before an operation returns.
 */
#include "Platform/Security/Keychain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Security/Sealing.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

using sealing::Found;
using sealing::Key;
using sealing::Wiped;
using sealing::loadKey;
using sealing::readPrivateFile;
using sealing::checkFolder;
using sealing::seal;
using sealing::unseal;

const char* kStoreFile = "keychain.db";
const char* kKeyFile = "keychain.key"; // where older versions kept the key

// Every file-backed keychain of the process shares one lock: two instances
// on the same folder must not interleave their read-modify-write cycles.
std::mutex& fileMutex() {
    static std::mutex m;
    return m;
}

// Overwrites the secret bytes but leaves the entries and their names, so a map that stays in use
// must also be cleared or reassigned. OPENSSL_cleanse is used because a compiler may drop a plain
// memset on memory about to be freed.
void wipeItems(Keychain::Items& items) {
    for (auto& [service, accounts] : items)
        for (auto& [account, secret] : accounts)
            if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
}

// Missing falls under default and becomes Success: a keychain that is not there yet counts as
// empty, not as failed.
KeychainStatus statusOf(Found f) {
    switch (f) {
    case Found::Insecure: return KeychainStatus::Insecure;
    case Found::Error: return KeychainStatus::IOError;
    default: return KeychainStatus::Success;
    }
}

// Four bytes, lowest first, whatever the machine's byte order: 300 (0x12c) becomes 2c 01 00 00.
void putLength(std::string& out, std::size_t n) {
    auto v = static_cast<std::uint32_t>(n);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool getLength(std::string_view& in, std::size_t& n) {
    if (in.size() < 4) return false;
    std::uint32_t v = 0;
    // The step through unsigned char matters where char is signed: a byte such as 0x80 would
    // otherwise be sign-extended and set the higher bits too.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    n = v;
    return true;
}

bool getField(std::string_view& in, std::string& out) {
    std::size_t n = 0;
    // The length is checked against what is left before anything is copied, so a damaged length
    // cannot read past the end. On failure the input may be partly consumed, and the caller has to
    // give up.
    if (!getLength(in, n) || n > in.size()) return false;
    out.assign(in.data(), n);
    in.remove_prefix(n);
    return true;
}

// Layout: the number of items, then service, account and secret for each, all with a length in
// front. The service name is repeated for each of its accounts. One item "a", "b", "xyz" takes 4 +
// 5 + 5 + 7 = 21 bytes.
void serialize(const Keychain::Items& items, std::string& out) {
    std::size_t count = 0;
    for (const auto& [service, accounts] : items) count += accounts.size();
    putLength(out, count);
    for (const auto& [service, accounts] : items) {
        for (const auto& [account, secret] : accounts) {
            putLength(out, service.size());
            out += service;
            putLength(out, account.size());
            out += account;
            putLength(out, secret.size());
            out += secret;
        }
    }
}

// Reverses serialize. On false, items may already hold some secrets, which the caller has to wipe.
// A count that is too high ends at the first missing field, and bytes left over after the last
// item also fail the parse.
bool parse(std::string_view in, Keychain::Items& items) {
    std::size_t count = 0;
    if (!getLength(in, count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        std::string service, account;
        // Wiped clears a secret already read when a return leaves the loop early.
        Wiped secret;
        if (!getField(in, service) || !getField(in, account) || !getField(in, secret.text)) return false;
        items[service][account] = std::move(secret.text);
    }
    return in.empty();
}

} // namespace

const char* keychainStatusText(KeychainStatus status) {
    switch (status) {
    case KeychainStatus::Success: return "success";
    case KeychainStatus::ItemNotFound: return "item not found";
    case KeychainStatus::Insecure: return "keychain files can be reached by others";
    case KeychainStatus::Corrupt: return "keychain store cannot be read";
    case KeychainStatus::IOError: return "keychain input/output error";
    }
    return "unknown";
}

Keychain::Keychain() : mode_(Mode::DataRoot) {}
Keychain::Keychain(fs::path folder) : mode_(Mode::Folder), folder_(std::move(folder)) {}
Keychain::Keychain(InMemory) : mode_(Mode::Memory) {}

Keychain& Keychain::shared() {
    static Keychain* keychain = new Keychain(); // lives for the process
    return *keychain;
}

void Keychain::setSharedInMemory(bool inMemory) {
    Keychain& k = shared();
    // Flushing comes before the lock because writeUnwritten takes mutex_ itself, and before the
    // mode changes so that waiting items still go to the files they belong to.
    k.writes_.flush();
    std::lock_guard<std::mutex> lock(k.mutex_);
    wipeItems(k.memory_);
    k.memory_.clear();
    k.mode_ = inMemory ? Mode::Memory : Mode::DataRoot;
}

bool Keychain::isInMemory() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mode_ == Mode::Memory;
}

fs::path Keychain::folder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (mode_) {
    case Mode::DataRoot: return Paths::dataRoot() / "Library" / "Keychains";
    case Mode::Folder: return folder_;
    case Mode::Memory: break;
    }
    return {};
}

// Called with mutex_ held.
KeychainStatus Keychain::load(Items& items) const {
    if (mode_ == Mode::Memory) {
        items = memory_;
        return KeychainStatus::Success;
    }
    // The waiting items are newer than the file. Reading the file instead would make the next
    // change start from old data and drop the earlier one.
    if (unwritten_) {
        items = *unwritten_;
        return KeychainStatus::Success;
    }
    // The path is built here because folder() locks mutex_, which the caller already holds.
    fs::path dir = mode_ == Mode::Folder ? folder_ : Paths::dataRoot() / "Library" / "Keychains";
    Found f = checkFolder(dir, false);
    // items stays as the caller passed it, which is empty for the callers here.
    if (f == Found::Missing) return KeychainStatus::Success;
    if (f != Found::Yes) return statusOf(f);

    Wiped sealed;
    Found sf = readPrivateFile(dir / kStoreFile, sealed.text);
    Key key;
    // The key lives in the key folder; one left beside the store moves there.
    Found kf = loadKey(key, false, dir);
    // An insecure file anywhere refuses the whole store, even an unused key.
    if (sf == Found::Insecure || kf == Found::Insecure) return KeychainStatus::Insecure;
    // No store file means an empty keychain, with or without a key; only a key that failed to be
    // read is reported.
    if (sf == Found::Missing) return kf == Found::Error ? KeychainStatus::IOError : KeychainStatus::Success;
    if (sf == Found::Error) return KeychainStatus::IOError;
    // A store exists but its key is missing or damaged, so it cannot be opened. Corrupt, unlike
    // IOError, lets modify start a new store.
    if (kf != Found::Yes) return KeychainStatus::Corrupt;

    Wiped plain;
    if (!unseal(key, sealed.text, plain.text)) return KeychainStatus::Corrupt;
    Items parsed;
    if (!parse(plain.text, parsed)) {
        wipeItems(parsed);
        return KeychainStatus::Corrupt;
    }
    // The caller's map is replaced only after the whole store has been parsed.
    items = std::move(parsed);
    return KeychainStatus::Success;
}

// Called with mutex_ held.
KeychainStatus Keychain::store(const Items& items) {
    if (mode_ == Mode::Memory) {
        // items must not be memory_ itself, or the new contents would be wiped before they are
        // copied. modify passes its own working copy.
        wipeItems(memory_);
        memory_ = items;
        return KeychainStatus::Success;
    }
    fs::path dir = mode_ == Mode::Folder ? folder_ : Paths::dataRoot() / "Library" / "Keychains";
    Found f = checkFolder(dir, true);
    if (f != Found::Yes) return statusOf(f);

    Key key;
    // Asks for a key to be created, so the first write on a new device works and a damaged key is
    // replaced.
    Found kf = loadKey(key, true, dir);
    if (kf == Found::Insecure) return KeychainStatus::Insecure;
    if (kf != Found::Yes) return KeychainStatus::IOError;
    Wiped plain, sealed;
    serialize(items, plain.text);
    if (!seal(key, plain.text, sealed.text)) return KeychainStatus::IOError;
    if (!writeFileAtomically(dir / kStoreFile, sealed.text)) return KeychainStatus::IOError;
    return KeychainStatus::Success;
}

// Runs change on a loaded copy of all items. Success from change means the copy is to be kept;
// another status is returned as it is and nothing is written, which is how remove reports
// ItemNotFound.
template <typename Fn>
KeychainStatus Keychain::modify(Fn&& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Locking is deferred because the in-memory form touches no files, and mode_ may only be read
    // once mutex_ is held.
    std::unique_lock<std::mutex> files(fileMutex(), std::defer_lock);
    if (mode_ != Mode::Memory) files.lock();
    Items items;
    KeychainStatus st = load(items);
    if (st == KeychainStatus::Corrupt) {
        // What cannot be decrypted is lost either way; refusing every write
        // would leave the app unable to save a credential ever again.
        Console::log(std::string("Keychain: ") + keychainStatusText(st) + "; starting a new store");
        wipeItems(items);
        items.clear();
    } else if (st != KeychainStatus::Success) {
        return st;
    }
    KeychainStatus result = change(items);
    if (result == KeychainStatus::Success && mode_ != Mode::Memory) {
        // Within a run-loop turn the write waits for its end; the folder is
        // checked now so only a failing disk write is reported late.
        fs::path dir = mode_ == Mode::Folder ? folder_ : Paths::dataRoot() / "Library" / "Keychains";
        Found f = checkFolder(dir, true);
        if (f != Found::Yes) {
            result = statusOf(f);
        } else if (writes_.defer()) {
            // items was loaded from unwritten_ if that was set, so it already contains the turn's
            // earlier changes and can replace them. Several changes in one turn end in one write.
            if (unwritten_) wipeItems(*unwritten_);
            unwritten_ = items;
        } else {
            // The waiting copy has to go before the direct write: load prefers unwritten_, so an
            // older copy left here would hide the new file.
            if (unwritten_) wipeItems(*unwritten_);
            unwritten_.reset();
            result = store(items);
        }
    } else if (result == KeychainStatus::Success) {
        result = store(items);
    }
    wipeItems(items);
    return result;
}

// Success also covers having nothing to move. The work beyond loadKey is for a key folder that
// already holds a different key from the one beside the store.
KeychainStatus Keychain::moveOlderKey() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mode_ == Mode::Memory) return KeychainStatus::Success;
    std::lock_guard<std::mutex> files(fileMutex());
    sealing::sweepKeyFolder();
    fs::path dir = mode_ == Mode::Folder ? folder_ : Paths::dataRoot() / "Library" / "Keychains";
    Found f = checkFolder(dir, false);
    if (f == Found::Missing) return KeychainStatus::Success;
    if (f != Found::Yes) return statusOf(f);
    Key older;
    Found of = sealing::readKey(dir / kKeyFile, older);
    if (of == Found::Missing) return KeychainStatus::Success;
    if (of != Found::Yes) return statusOf(of);
    Key key;
    // loadKey may move the older key by itself, so its file is looked for again afterwards.
    Found kf = loadKey(key, false, dir);
    if (kf != Found::Yes) return statusOf(kf);
    if (!fs::exists(dir / kKeyFile)) return KeychainStatus::Success; // moved

    // Another data folder (or an earlier start) already made the key folder's key.
    Wiped sealed, plain;
    Found sf = readPrivateFile(dir / kStoreFile, sealed.text);
    if (sf != Found::Yes && sf != Found::Missing) return statusOf(sf);
    // A store that opens with the current key needs no resealing, and only the older key is left
    // to remove. If neither key opens it, both files stay in place.
    if (sf == Found::Yes && !unseal(key, sealed.text, plain.text)) {
        if (!unseal(older, sealed.text, plain.text)) return KeychainStatus::Corrupt;
        // The store is resealed before the older key is removed. A run stopped in between leaves a
        // store the current key opens, and the next start just removes the leftover.
        Wiped resealed;
        if (!seal(key, plain.text, resealed.text) || !writeFileAtomically(dir / kStoreFile, resealed.text))
            return KeychainStatus::IOError;
    }
    std::error_code ec;
    fs::remove(dir / kKeyFile, ec);
    return ec ? KeychainStatus::IOError : KeychainStatus::Success;
}

void Keychain::writeUnwritten() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::lock_guard<std::mutex> files(fileMutex());
    // A direct write in modify may have taken the waiting items already.
    if (!unwritten_) return;
    KeychainStatus st = store(*unwritten_);
    wipeItems(*unwritten_);
    unwritten_.reset();
    // The call that made the change has returned by now, so a failure can only be logged.
    if (st != KeychainStatus::Success) Console::log(std::string("Keychain: cannot write: ") + keychainStatusText(st));
}

KeychainStatus Keychain::set(std::string_view service, std::string_view account, std::string_view secret) {
    return modify([&](Items& items) {
        auto& slot = items[std::string(service)][std::string(account)];
        // The old secret is wiped first because assign may move to a new buffer and free the old
        // one. An empty secret is still an item: get returns an empty string for it, not nullopt.
        if (!slot.empty()) OPENSSL_cleanse(slot.data(), slot.size());
        slot.assign(secret);
        return KeychainStatus::Success;
    });
}

std::optional<std::string> Keychain::get(std::string_view service, std::string_view account,
                                         KeychainStatus* status) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_lock<std::mutex> files(fileMutex(), std::defer_lock);
    // Reading needs the file lock too, since load can move a key file through loadKey.
    if (mode_ != Mode::Memory) files.lock();
    Items items;
    KeychainStatus st = load(items);
    std::optional<std::string> out;
    if (st == KeychainStatus::Success) {
        auto s = items.find(service);
        if (s != items.end()) {
            auto a = s->second.find(account);
            // This copy belongs to the caller and is not wiped here; only the working map is.
            if (a != s->second.end()) out = a->second;
        }
        if (!out) st = KeychainStatus::ItemNotFound;
    }
    wipeItems(items);
    if (status) *status = st;
    return out;
}

KeychainStatus Keychain::remove(std::string_view service, std::string_view account) {
    return modify([&](Items& items) {
        auto s = items.find(service);
        if (s == items.end()) return KeychainStatus::ItemNotFound;
        auto a = s->second.find(account);
        if (a == s->second.end()) return KeychainStatus::ItemNotFound;
        if (!a->second.empty()) OPENSSL_cleanse(a->second.data(), a->second.size());
        s->second.erase(a);
        // The file has no record for a service without accounts, so an empty one is dropped to
        // keep the map equal to what a reload would give.
        if (s->second.empty()) items.erase(s);
        return KeychainStatus::Success;
    });
}

KeychainStatus Keychain::removeAll(std::string_view service) {
    KeychainStatus st = modify([&](Items& items) {
        auto s = items.find(service);
        if (s == items.end()) return KeychainStatus::ItemNotFound; // nothing to write
        for (auto& [account, secret] : s->second)
            if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
        items.erase(s);
        return KeychainStatus::Success;
    });
    // ItemNotFound only served to make modify skip the write; for the caller, a service without
    // items is already removed.
    return st == KeychainStatus::ItemNotFound ? KeychainStatus::Success : st;
}

std::vector<std::string> Keychain::accounts(std::string_view service, KeychainStatus* status) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_lock<std::mutex> files(fileMutex(), std::defer_lock);
    if (mode_ != Mode::Memory) files.lock();
    Items items;
    KeychainStatus st = load(items);
    std::vector<std::string> out;
    // Unlike get, a service without items gives an empty list with Success.
    if (st == KeychainStatus::Success) {
        auto s = items.find(service);
        if (s != items.end())
            for (const auto& [account, secret] : s->second) out.push_back(account);
    }
    wipeItems(items);
    if (status) *status = st;
    return out;
}

} // namespace platform
