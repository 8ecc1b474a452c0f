/*
 * Encrypts and authenticates whole files with AES-256-GCM under one key, and decides in which
 * folder that key lives. writeSealedFile and readSealedFile get the key from loadKey, which finds,
 * moves or creates it, and then run seal or unseal. File and folder checks return Found values,
 * which keep missing, insecure and failed apart until they become a status. keyMutex orders the
 * threads of this process, and KeyFolderLock orders processes while a key is made or moved.
 */
#include "Platform/Security/SealedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "Platform/Core/Configuration.h"
#include "Platform/Core/Paths.h"
#include "Platform/Security/Sealing.h"

namespace platform {

namespace fs = std::filesystem;

namespace sealing {

namespace {
// Starts a sealed file and is authenticated along with it. With another value here, files already
// written would no longer be recognised as sealed.
constexpr std::string_view kMagic = "KVTKC1";
// A sealed text is magic, IV, ciphertext and tag, so it is 6 + 12 + 16 = 34 bytes longer than its
// plain text.
constexpr std::size_t kIvSize = 12;
constexpr std::size_t kTagSize = 16;
const char* kKeyFile = "keychain.key";

// Allocated and never destroyed, so it can still be locked while other static objects are torn
// down at exit.
std::mutex& keyMutex() {
    static auto* m = new std::mutex();
    return *m;
}

bool writeKeyFile(const fs::path& dir, const Key& key) {
    if (checkFolder(dir, true) != Found::Yes) return false;
    // A view of the key's own bytes, so no second copy of the key is left to wipe.
    std::string_view raw(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size());
    return writeFileAtomically(dir / kKeyFile, raw);
}

// Processes on different data folders may share the key folder: whoever
// makes or moves the key holds this lock, so they all end up with one key.
// A file of its own, apart from the data folder's lock, in case both
// folders are one.
class KeyFolderLock {
public:
    // Waits until the lock is free; check held() afterwards, since opening or locking can fail.
    // O_NOFOLLOW refuses a symbolic link in the lock file's place, and O_CLOEXEC keeps a started
    // program from inheriting the descriptor and holding the lock on.
    explicit KeyFolderLock(const fs::path& dir)
        : fd_(::open((dir / "keychain.key.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            // A signal only interrupts the wait, so it is tried again; other errors give up and
            // leave fd_ at -1.
            if (errno == EINTR) continue;
            ::close(fd_);
            fd_ = -1;
        }
        // Only the lock's holder writes temporary files here: the others were left by killed runs.
        if (fd_ >= 0) sweepStaleTemporaryFilesOf(dir / kKeyFile);
    }
    ~KeyFolderLock() {
        // Closing releases the lock. The lock file stays, because after removing it two processes
        // could hold locks on different files of the same name.
        if (fd_ >= 0) ::close(fd_);
    }
    KeyFolderLock(const KeyFolderLock&) = delete;
    KeyFolderLock& operator=(const KeyFolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// lstat also counts a dangling symbolic link, so loadKey goes on to examine it instead of taking
// the place for empty.
bool anythingAt(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}
} // namespace

Found readKey(const fs::path& file, Key& key) {
    Wiped text;
    Found f = readPrivateFile(file, text.text);
    if (f != Found::Yes) return f;
    // A key of the wrong length is Error, not Missing: loadKey then reports it or, when allowed to
    // create, replaces it. key is filled only when the result is Yes.
    if (text.text.size() != kKeySize) return Found::Error;
    std::copy(text.text.begin(), text.text.end(), key.bytes.begin());
    return Found::Yes;
}

// Runs on early returns as well, which is why secrets are held in this type and not in plain
// strings.
Wiped::~Wiped() {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
}

Key::~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }

bool isPrivate(const struct stat& st) {
    // Any permission bit for group or others is enough to fail: 0600 and 0700 pass, 0640 does not.
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

Found checkFolder(const fs::path& dir, bool create) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder ends as Insecure below.
    if (::lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT) return Found::Error;
        if (!create) return Found::Missing;
        if (!createPrivateDirectories(dir)) return Found::Error;
        // The folder is examined again after creation, so a new one passes the same owner and mode
        // check as an old one. With create set, Missing is not returned.
        if (::lstat(dir.c_str(), &st) != 0) return Found::Error;
    }
    if (!S_ISDIR(st.st_mode) || !isPrivate(st)) return Found::Insecure;
    return Found::Yes;
}

Found readPrivateFile(const fs::path& path, std::string& out) {
    switch (readOwnFile(path, out, kMaxOwnFileBytes, /*ownerOnly=*/true)) {
    case OwnFileRead::Ok: return Found::Yes;
    case OwnFileRead::Missing: return Found::Missing;
    case OwnFileRead::Refused: return Found::Insecure;
    case OwnFileRead::TooLarge:
    case OwnFileRead::Error: break;
    }
    return Found::Error;
}

// Looks for the key without the process lock first, then takes the lock and looks again only if a
// key has to be moved or created. An insecure folder or key is returned as such and not replaced.
Found loadKey(Key& key, bool create, const fs::path& legacyFolder) {
    std::lock_guard<std::mutex> lock(keyMutex());
    fs::path dir = SecretKey::folder();
    Found folder = checkFolder(dir, false);
    if (folder == Found::Insecure || folder == Found::Error) return folder;
    Found f = folder == Found::Yes ? readKey(dir / kKeyFile, key) : Found::Missing;
    if (f == Found::Yes || f == Found::Insecure) return f;
    // The older key is considered only when the key folder has none; it does not take the place of
    // a damaged one.
    const bool older = f == Found::Missing && !legacyFolder.empty() && anythingAt(legacyFolder / kKeyFile);
    if (!create && !older) return f;

    Found made = checkFolder(dir, true);
    if (made != Found::Yes) return made;
    KeyFolderLock held(dir);
    if (!held.held()) return Found::Error;
    // Another process may have made or moved the key meanwhile.
    f = readKey(dir / kKeyFile, key);
    if (f == Found::Yes || f == Found::Insecure) return f;
    if (f == Found::Missing && older) {
        Found old = readKey(legacyFolder / kKeyFile, key);
        if (old == Found::Insecure) return old;
        if (old == Found::Yes) {
            std::error_code ec;
            // The older file goes only once the new copy is written. If writing fails, the key in
            // hand is still good and a later call can try the move again.
            if (writeKeyFile(dir, key)) fs::remove(legacyFolder / kKeyFile, ec);
            return Found::Yes;
        }
    }
    if (!create) return f;
    // A missing or damaged key leaves nothing readable: start a new one.
    if (RAND_priv_bytes(key.bytes.data(), static_cast<int>(key.bytes.size())) != 1) return Found::Error;
    // A key that could not be saved must not be used: what it sealed could not be opened by a
    // later run.
    return writeKeyFile(dir, key) ? Found::Yes : Found::Error;
}

void sweepKeyFolder() {
    std::lock_guard<std::mutex> lock(keyMutex());
    fs::path dir = SecretKey::folder();
    if (checkFolder(dir, false) != Found::Yes) return;
    // The object is not used further because its constructor does the sweep while holding the
    // lock.
    KeyFolderLock held(dir);
}

// substr stops at the end of a shorter text, which then simply compares unequal.
bool isSealed(std::string_view text) { return text.substr(0, kMagic.size()) == kMagic; }

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool seal(const Key& key, std::string_view plain, std::string& out) {
    unsigned char iv[kIvSize];
    // Each call needs a fresh IV: using one twice with the same key breaks GCM's secrecy and its
    // authentication.
    if (RAND_bytes(iv, sizeof iv) != 1) return false;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) return false;
    int len = 0;
    out.assign(kMagic);
    out.append(reinterpret_cast<const char*>(iv), sizeof iv);
    std::size_t head = out.size();
    out.resize(head + plain.size() + kTagSize);
    // Taken after resize, which may move the buffer.
    auto* dst = reinterpret_cast<unsigned char*>(out.data()) + head;
    // The IV length has to be set between choosing the cipher and passing key and IV. The update
    // with a null output adds the magic as authenticated data without encrypting it.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kIvSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic.data()),
                          static_cast<int>(kMagic.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), dst, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1)
        return false;
    int total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), dst + total, &len) != 1) return false;
    total += len;
    // GCM adds no padding, so the ciphertext is as long as the plain text and dst + total is where
    // the tag belongs.
    if (static_cast<std::size_t>(total) != plain.size()) return false;
    return EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), dst + total) == 1;
}

bool unseal(const Key& key, std::string_view sealed, std::string& plain) {
    // The shortest valid input is 34 bytes, the sealed form of an empty text. The check also keeps
    // the subtraction below from wrapping around.
    if (sealed.size() < kMagic.size() + kIvSize + kTagSize || sealed.substr(0, kMagic.size()) != kMagic) return false;
    auto* iv = reinterpret_cast<const unsigned char*>(sealed.data()) + kMagic.size();
    std::string_view body = sealed.substr(kMagic.size() + kIvSize);
    // For 44 sealed bytes, body has 26 and the ciphertext 10.
    std::size_t ctLen = body.size() - kTagSize;
    std::array<unsigned char, kTagSize> tag{};
    std::copy(body.begin() + static_cast<std::ptrdiff_t>(ctLen), body.end(), tag.begin());
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) return false;
    plain.assign(ctLen, '\0');
    int len = 0;
    auto* dst = reinterpret_cast<unsigned char*>(plain.data());
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kIvSize), nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), iv) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic.data()),
                                static_cast<int>(kMagic.size())) == 1 &&
              EVP_DecryptUpdate(ctx.get(), dst, &len, reinterpret_cast<const unsigned char*>(body.data()),
                                static_cast<int>(ctLen)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1;
    int total = len;
    // Only this step compares the tag; it fails for a wrong key or a changed byte. Until then the
    // decrypted bytes are unverified.
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), dst + total, &len) == 1;
    if (!ok) {
        // Unverified output is wiped and cleared so that no caller can use it after a failure.
        OPENSSL_cleanse(plain.data(), plain.size());
        plain.clear();
    }
    return ok;
}

} // namespace sealing

// ---- SecretKey ----

namespace {
// Separate from keyMutex because loadKey calls SecretKey::folder while holding that one; a shared
// mutex would deadlock.
std::mutex& folderMutex() {
    static auto* m = new std::mutex();
    return *m;
}
fs::path& folderSlot() {
    static auto* p = new fs::path();
    return *p;
}
} // namespace

// An empty path takes the override away, and folder() goes back to its other sources.
void SecretKey::setFolder(const fs::path& folder) {
    std::lock_guard<std::mutex> lock(folderMutex());
    folderSlot() = folder;
}

// The first source that is set wins: setFolder, the configuration, XDG_CONFIG_HOME, HOME, then the
// temporary folder. An environment variable that is set but empty counts as unset.
fs::path SecretKey::folder() {
    {
        std::lock_guard<std::mutex> lock(folderMutex());
        if (!folderSlot().empty()) return folderSlot();
    }
    auto& config = Configuration::shared();
    if (!config.string("keychain.keyFolder").empty()) return config.filePath("keychain.keyFolder");
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "kvt-tablet";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "kvt-tablet";
    // The user id in the name keeps users who share one temporary folder apart.
    return fs::temp_directory_path() / ("kvt-tablet-keys-" + std::to_string(::geteuid()));
}

fs::path SecretKey::file() { return folder() / sealing::kKeyFile; }

// ---- sealed files ----

namespace {
// Empty when `path` is missing or private to this user. `elsewhere` is the
// way out when chmod cannot help; `chmod` the mode that makes it private.
std::string openness(const fs::path& path, bool folder, const std::string& what, const std::string& elsewhere,
                     const char* chmod) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    const std::string name = what + " " + path.string();
    // Kind and owner are tested before the mode, since the chmod advice helps only with the right
    // kind of file owned by this user.
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return name + (folder ? " is not a folder" : " is not a regular file") + elsewhere;
    if (st.st_uid != ::geteuid()) return name + " belongs to another user" + elsewhere;
    if (!sealing::isPrivate(st))
        return name + " is not private (other users can reach it)" +
               (chmod ? "; make it yours alone with chmod " + std::string(chmod) + " " + path.string() : "");
    return {};
}
} // namespace

std::string insecureSealingText(const fs::path& file) {
    const fs::path dir = SecretKey::folder();
    const std::string otherFolder = "; name a private folder of your own with --keys or \"keychain.keyFolder\"";
    // Reports the first problem found, with the key folder ahead of the key and the file itself.
    for (const auto& text : {openness(dir, true, "the key folder", otherFolder, "700"),
                             openness(dir / sealing::kKeyFile, false, "the key file", otherFolder, "600"),
                             openness(file, false, "the file", "", nullptr)})
        if (!text.empty()) return text;
    // Reached when none of the three shows a problem now, for instance because the permissions
    // changed after the failed call.
    return "the key folder " + dir.string() + " or its key is not private";
}

SealedStatus writeSealedFile(const fs::path& path, std::string_view plain) {
    sealing::Key key;
    // Creates the key if needed. No folder with an older key is passed, so Keychain::moveOlderKey
    // has to run earlier, or a new key could be made while the older one still lies beside the
    // store.
    switch (sealing::loadKey(key, true)) {
    case sealing::Found::Yes: break;
    case sealing::Found::Insecure: return SealedStatus::Insecure;
    default: return SealedStatus::IOError;
    }
    std::string sealed;
    if (!sealing::seal(key, plain, sealed)) return SealedStatus::IOError;
    return writeFileAtomically(path, sealed) ? SealedStatus::Success : SealedStatus::IOError;
}

SealedStatus readSealedFile(const fs::path& path, std::string& plain) {
    std::string raw;
    switch (sealing::readPrivateFile(path, raw)) {
    case sealing::Found::Yes: break;
    case sealing::Found::Missing: return SealedStatus::Missing;
    case sealing::Found::Insecure: return SealedStatus::Insecure;
    case sealing::Found::Error: return SealedStatus::IOError;
    }
    // Text without the magic is handed over unchanged with its own status, and the caller decides
    // whether to accept it.
    if (!sealing::isSealed(raw)) {
        plain = std::move(raw);
        return SealedStatus::NotSealed;
    }
    sealing::Key key;
    // Does not create a key, since a new one could not open this text. A missing or unreadable key
    // therefore means Corrupt, the same as a failed unseal.
    switch (sealing::loadKey(key, false)) {
    case sealing::Found::Yes: break;
    case sealing::Found::Insecure: return SealedStatus::Insecure;
    default: return SealedStatus::Corrupt;
    }
    return sealing::unseal(key, raw, plain) ? SealedStatus::Success : SealedStatus::Corrupt;
}

} // namespace platform
