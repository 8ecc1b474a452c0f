/*
 * Tests the keychain through its calls and through what it leaves on disk: file modes, raw bytes,
 * and what a second instance reads back. The store lies under the data root while the key that
 * seals it lies in a separate key folder, and many of the tests disturb one of the two and check
 * which status comes back. Sealed files outside the keychain use the same key, so the tests that
 * move a key check that both kinds stay readable. The key folder, the data root and the shared
 * keychain's mode are process-wide, so a test that changes one sets it back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Security/Keychain.h"
#include "Platform/Security/SealedFile.h"
#include "support/TestSupport.h"

using platform::Keychain;
using platform::KeychainStatus;
namespace fs = std::filesystem;

namespace {

// A file that cannot be read counts as empty, so a test that needs the file to be there has to
// check for bytes itself.
std::string fileBytes(const fs::path& p) { return platform::readFile(p).value_or(""); }

// Looks at a link itself rather than at its target. The struct starts zeroed, so a path that
// cannot be examined gives 0, which matches none of the modes the tests expect.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    // Drops the file type bits, so a regular file's 0100600 compares equal to 0600.
    return st.st_mode & 0777;
}

// Every form must behave the same from the outside.
void exerciseItems(Keychain& k) {
    // Starts as Success so that the check below proves get wrote the status.
    KeychainStatus st = KeychainStatus::Success;
    EXPECT_FALSE(k.get("KVTLogin", "password", &st));
    EXPECT_EQ(st, KeychainStatus::ItemNotFound);

    // The length is given because a string built from the bare literal would stop at the zero byte
    // and hold just "p". The four bytes are p, zero, w and 0xff, so text-only storage would damage
    // them.
    std::string binary("p\0w\xff", 4);
    EXPECT_EQ(k.set("KVTLogin", "password", "first"), KeychainStatus::Success);
    EXPECT_EQ(k.set("KVTLogin", "password", "second"), KeychainStatus::Success); // replaces
    EXPECT_EQ(k.set("Account", "b@kvt.test", binary), KeychainStatus::Success);
    // An empty secret is still a stored item: the get below must return an empty string, and "-"
    // would mean that nothing was found.
    EXPECT_EQ(k.set("Account", "a@kvt.test", ""), KeychainStatus::Success);

    EXPECT_EQ(k.get("KVTLogin", "password", &st).value_or("-"), "second");
    EXPECT_EQ(st, KeychainStatus::Success);
    EXPECT_EQ(k.get("Account", "b@kvt.test").value_or("-"), binary);
    EXPECT_EQ(k.get("Account", "a@kvt.test").value_or("-"), "");
    EXPECT_FALSE(k.get("Account", "password")); // accounts are per service
    // The accounts were set in the order b, a and are listed as a, b, so the result is sorted and
    // does not follow insertion.
    EXPECT_EQ(k.accounts("Account"), (std::vector<std::string>{"a@kvt.test", "b@kvt.test"}));

    // Removing one missing item reports ItemNotFound, while clearing a service that is already
    // empty counts as success.
    EXPECT_EQ(k.remove("Account", "a@kvt.test"), KeychainStatus::Success);
    EXPECT_EQ(k.remove("Account", "a@kvt.test"), KeychainStatus::ItemNotFound);
    EXPECT_EQ(k.removeAll("Account"), KeychainStatus::Success);
    EXPECT_EQ(k.removeAll("Account"), KeychainStatus::Success);
    EXPECT_TRUE(k.accounts("Account").empty());
    // Clearing one service must leave the items of the others in place.
    EXPECT_EQ(k.get("KVTLogin", "password").value_or("-"), "second");
}

} // namespace

class KeychainTest : public kvttest::PlatformTest {
protected:
    // Where a Keychain built without arguments is expected to keep its store.
    fs::path folder() const { return dataRoot() / "Library" / "Keychains"; }
};

TEST_F(KeychainTest, ItemsBehaveAlikeInEveryForm) {
    {
        SCOPED_TRACE("in memory");
        Keychain memory{Keychain::InMemory{}};
        exerciseItems(memory);
        // Has to be checked before the file form below runs, since that one creates the folder.
        EXPECT_FALSE(fs::exists(folder()));
    }
    {
        SCOPED_TRACE("files");
        Keychain files;
        exerciseItems(files);
        // Another instance (a later run) reads what this one wrote.
        Keychain again(folder());
        EXPECT_EQ(again.get("KVTLogin", "password").value_or("-"), "second");
    }
}

TEST_F(KeychainTest, FilesAreOwnerOnlyAndNeverHoldTheSecretInTheClear) {
    Keychain k;
    ASSERT_EQ(k.set("KVTLogin", "shopper@kvt.test", "Secret-Passw0rd"), KeychainStatus::Success);
    EXPECT_EQ(k.folder(), folder());
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(folder() / "keychain.db"), 0600u);
    // The key lives apart from the data folder.
    EXPECT_FALSE(fs::exists(folder() / "keychain.key"));
    EXPECT_EQ(platform::SecretKey::file(), keyFolder() / "keychain.key");
    EXPECT_EQ(modeOf(keyFolder()), 0700u);
    EXPECT_EQ(modeOf(keyFolder() / "keychain.key"), 0600u);
    EXPECT_EQ(fileBytes(keyFolder() / "keychain.key").size(), 32u);
    // Goes through whatever is in the folder, not just the store, so a leftover temporary file
    // holding plain text would fail too. Service and account names count as secret here along with
    // the password.
    for (const auto& entry : fs::directory_iterator(folder())) {
        std::string bytes = fileBytes(entry.path());
        for (const char* clear : {"Secret-Passw0rd", "shopper@kvt.test", "KVTLogin"})
            EXPECT_EQ(bytes.find(clear), std::string::npos) << entry.path() << " holds " << clear;
    }
    // Same content, fresh nonce: the store never repeats a ciphertext.
    std::string before = fileBytes(folder() / "keychain.db");
    ASSERT_EQ(k.set("KVTLogin", "shopper@kvt.test", "Secret-Passw0rd"), KeychainStatus::Success);
    EXPECT_NE(fileBytes(folder() / "keychain.db"), before);
}

// Each case writes a good store, loosens one thing, and then expects get, set and remove all to be
// refused with the store's bytes unchanged.
TEST_F(KeychainTest, FilesOthersCanReachAreRefused) {
    struct Case {
        const char* name;
        // Receives the store's folder. The key cases ignore it and ask SecretKey for the path,
        // because the key lies elsewhere.
        std::function<void(const fs::path&)> spoil;
    };
    const Case cases[] = {
        {"store readable by others", [](const fs::path& d) { ::chmod((d / "keychain.db").c_str(), 0644); }},
        {"key readable by group", [](const fs::path&) { ::chmod(platform::SecretKey::file().c_str(), 0640); }},
        {"key folder open to others",
         [](const fs::path&) { ::chmod(platform::SecretKey::folder().c_str(), 0755); }},
        {"folder open to others", [](const fs::path& d) { ::chmod(d.c_str(), 0755); }},
        {"store is a link", [](const fs::path& d) {
             // The link leads to the intact store with its mode unchanged, so the refusal can come
             // from nothing but the link.
             fs::rename(d / "keychain.db", d / "elsewhere.db");
             fs::create_symlink(d / "elsewhere.db", d / "keychain.db");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvttest::TempDir dir;
        fs::path d = dir.path() / "Keychains";
        Keychain k(d);
        ASSERT_EQ(k.set("KVTLogin", "password", "pw"), KeychainStatus::Success);
        c.spoil(d);
        // Read after the spoiling, so the comparison at the end covers just the refused calls.
        std::string storeBefore = fileBytes(d / "keychain.db");
        // The cases have a store each but share one key. Without this reset, the case after a
        // loosened key would already be refused at its first set.
        struct Restore {
            ~Restore() {
                ::chmod(platform::SecretKey::folder().c_str(), 0700);
                ::chmod(platform::SecretKey::file().c_str(), 0600);
            }
        } restore;

        KeychainStatus st = KeychainStatus::Success;
        EXPECT_FALSE(k.get("KVTLogin", "password", &st));
        EXPECT_EQ(st, KeychainStatus::Insecure);
        EXPECT_EQ(k.set("KVTLogin", "password", "new"), KeychainStatus::Insecure);
        EXPECT_EQ(k.remove("KVTLogin", "password"), KeychainStatus::Insecure);
        EXPECT_EQ(fileBytes(d / "keychain.db"), storeBefore);
    }
}

// Outside the loop a change reaches the file before set returns. Inside a posted task the changes
// are held in the instance and written when the task ends, so this test compares the file before,
// during and after one turn.
TEST_F(KeychainTest, ChangesOfOneTurnAreWrittenOnceWhenItEnds) {
    Keychain k;
    ASSERT_EQ(k.set("KVTLogin", "password", "old"), KeychainStatus::Success); // outside a turn: at once
    std::string before = fileBytes(folder() / "keychain.db");
    ASSERT_FALSE(before.empty());
    // Captures locals by reference, which holds because runUntilIdle below runs the task before
    // they go out of scope.
    loop().post([&] {
        EXPECT_EQ(k.set("KVTLogin", "password", "new"), KeychainStatus::Success);
        EXPECT_EQ(k.set("Account", "a@kvt.test", "a"), KeychainStatus::Success);
        EXPECT_EQ(k.set("Account", "b@kvt.test", "b"), KeychainStatus::Success);
        // This account was never in the file, so the first remove succeeds, and the second finds
        // nothing, by looking at the pending changes.
        EXPECT_EQ(k.remove("Account", "a@kvt.test"), KeychainStatus::Success);
        EXPECT_EQ(k.remove("Account", "a@kvt.test"), KeychainStatus::ItemNotFound);
        // This instance reads its own changes; the file still holds the old store.
        EXPECT_EQ(k.get("KVTLogin", "password").value_or("-"), "new");
        EXPECT_EQ(k.accounts("Account"), std::vector<std::string>{"b@kvt.test"});
        EXPECT_EQ(fileBytes(folder() / "keychain.db"), before);
        EXPECT_EQ(Keychain(folder()).get("KVTLogin", "password").value_or("-"), "old");
    });
    // The held changes are written during this call, so a new instance has to be opened after it
    // to see them.
    loop().runUntilIdle();
    Keychain again(folder());
    EXPECT_EQ(again.get("KVTLogin", "password").value_or("-"), "new");
    EXPECT_EQ(again.accounts("Account"), std::vector<std::string>{"b@kvt.test"});

    // A folder others can reach is still refused at once, not at the turn's end.
    ::chmod(folder().c_str(), 0755);
    loop().post([&] { EXPECT_EQ(k.set("KVTLogin", "password", "x"), KeychainStatus::Insecure); });
    loop().runUntilIdle();
    ::chmod(folder().c_str(), 0700);
    // The refused "x" must not linger as a pending change and get written once the folder's mode
    // is right again.
    EXPECT_EQ(again.get("KVTLogin", "password").value_or("-"), "new");
}

// Whichever way the store became unreadable, get reports Corrupt and the next set succeeds by
// starting over.
TEST_F(KeychainTest, DamagedStoreReadsAsFailureAndIsReplacedOnTheNextWrite) {
    const std::function<void(const fs::path&)> damages[] = {
        [](const fs::path& d) {
            std::string bytes = fileBytes(d / "keychain.db");
            bytes[bytes.size() / 2] ^= 0x01; // fails authentication
            // The rewritten file must still be owner-only, or get would report Insecure instead of
            // Corrupt.
            platform::writeFileAtomically(d / "keychain.db", bytes);
        },
        [](const fs::path& d) { platform::writeFileAtomically(d / "keychain.db", "KVT"); }, // truncated
        [](const fs::path&) { fs::remove(platform::SecretKey::file()); },                 // key lost
    };
    for (const auto& damage : damages) {
        kvttest::TempDir dir;
        Keychain k(dir.path() / "Keychains");
        ASSERT_EQ(k.set("KVTLogin", "password", "pw"), KeychainStatus::Success);
        damage(dir.path() / "Keychains");

        KeychainStatus st = KeychainStatus::Success;
        EXPECT_FALSE(k.get("KVTLogin", "password", &st));
        EXPECT_EQ(st, KeychainStatus::Corrupt);

        // Capturing starts after the failed get, so the single message counted below comes from
        // the set that gives up the old contents.
        platform::ConsoleCapture console;
        EXPECT_EQ(k.set("KVTLogin", "password", "again"), KeychainStatus::Success);
        EXPECT_EQ(console.countContaining("starting a new store"), 1u);
        EXPECT_EQ(k.get("KVTLogin", "password").value_or("-"), "again");
    }
}

// The shared instance looks up its folder at the time of a call, so one reference keeps working
// while the data root and the mode change under it.
TEST_F(KeychainTest, SharedKeychainFollowsTheDataRootUnlessSwitchedToMemory) {
    Keychain& shared = Keychain::shared();
    ASSERT_EQ(shared.set("KVTLogin", "password", "pw"), KeychainStatus::Success);
    EXPECT_TRUE(fs::exists(folder() / "keychain.db"));

    kvttest::TempDir other;
    platform::Paths::setDataRoot(other.path());
    EXPECT_FALSE(shared.get("KVTLogin", "password"));
    platform::Paths::setDataRoot(dataRoot());
    EXPECT_EQ(shared.get("KVTLogin", "password").value_or("-"), "pw");

    // Memory mode starts without the items on file, and what is set there never reaches the file:
    // "pw" is back once the mode is switched off.
    Keychain::setSharedInMemory(true);
    EXPECT_TRUE(shared.isInMemory());
    EXPECT_FALSE(shared.get("KVTLogin", "password"));
    EXPECT_EQ(shared.set("KVTLogin", "password", "memory"), KeychainStatus::Success);
    Keychain::setSharedInMemory(false);
    EXPECT_EQ(shared.get("KVTLogin", "password").value_or("-"), "pw");
}

TEST_F(KeychainTest, ACopyOfTheDataFolderAloneDoesNotDecrypt) {
    Keychain k;
    ASSERT_EQ(k.set("KVTLogin", "password", "pw"), KeychainStatus::Success);
    kvttest::TempDir elsewhere;
    // No key exists in this folder, so the store is intact but cannot be opened, which reads as
    // Corrupt.
    platform::SecretKey::setFolder(elsewhere.path() / "other-keys");
    KeychainStatus st = KeychainStatus::Success;
    EXPECT_FALSE(k.get("KVTLogin", "password", &st));
    EXPECT_EQ(st, KeychainStatus::Corrupt);
    // The failed get must leave the store alone, or pointing back at the right key would not bring
    // the item back.
    platform::SecretKey::setFolder(keyFolder());
    EXPECT_EQ(k.get("KVTLogin", "password").value_or("-"), "pw");
}

TEST_F(KeychainTest, AKeyOfTheOlderLayoutMovesOutOfTheDataFolder) {
    Keychain k;
    ASSERT_EQ(k.set("KVTLogin", "password", "pw"), KeychainStatus::Success);
    // As older versions kept it: beside the store.
    fs::rename(keyFolder() / "keychain.key", folder() / "keychain.key");
    // The get itself performs the move: with no key in the key folder, it takes the one beside the
    // store and carries on with it.
    EXPECT_EQ(k.get("KVTLogin", "password").value_or("-"), "pw");
    EXPECT_FALSE(fs::exists(folder() / "keychain.key"));
    EXPECT_EQ(fileBytes(keyFolder() / "keychain.key").size(), 32u);
}

TEST_F(KeychainTest, AtStartTheOlderKeyMovesBeforeAnySealedFileIsWritten) {
    // The older layout: the key beside the store, nothing in the key folder yet.
    {
        Keychain k;
        ASSERT_EQ(k.set("Account", "a@kvt.test", "pw"), KeychainStatus::Success);
    }
    fs::rename(keyFolder() / "keychain.key", folder() / "keychain.key");
    // A leftover temporary file next to the key's place must not stop the move, and is cleared
    // away by it.
    fs::path stale = keyFolder() / "keychain.key.tmp.999999.0";
    platform::writeFileAtomically(stale, "left by a killed run");

    EXPECT_EQ(Keychain::shared().moveOlderKey(), KeychainStatus::Success);
    EXPECT_FALSE(fs::exists(folder() / "keychain.key"));
    EXPECT_FALSE(fs::exists(stale));
    // A sealed file written now uses the moved key, so both stay readable.
    ASSERT_EQ(platform::writeSealedFile(dataRoot() / "cookies", "jar"), platform::SealedStatus::Success);
    // A new instance, so the answer comes from the files and not from anything held in memory.
    EXPECT_EQ(Keychain(folder()).get("Account", "a@kvt.test").value_or("-"), "pw");
    EXPECT_EQ(Keychain::shared().moveOlderKey(), KeychainStatus::Success); // nothing left to do
}

TEST_F(KeychainTest, AnOlderKeyBesideAnotherKeyIsFoldedIntoIt) {
    // What an earlier start left: the store under the older key beside it,
    // while the key folder got a new key (from another data folder, or the
    // cookie file sealed first).
    {
        Keychain k;
        ASSERT_EQ(k.set("Account", "a@kvt.test", "pw"), KeychainStatus::Success);
    }
    fs::rename(keyFolder() / "keychain.key", folder() / "keychain.key");
    // Sealing this file finds the key folder empty and makes a new key there, without looking
    // beside the store. From here on the two files depend on different keys.
    ASSERT_EQ(platform::writeSealedFile(dataRoot() / "cookies", "jar"), platform::SealedStatus::Success);
    // With a key already in the key folder, get does not fall back to the one beside the store.
    ASSERT_FALSE(Keychain(folder()).get("Account", "a@kvt.test"));

    // One key has to open both files afterwards. Dropping the older key would lose the store, and
    // putting it in place of the newer one would lose the cookie file.
    EXPECT_EQ(Keychain::shared().moveOlderKey(), KeychainStatus::Success);
    EXPECT_FALSE(fs::exists(folder() / "keychain.key"));
    EXPECT_EQ(Keychain(folder()).get("Account", "a@kvt.test").value_or("-"), "pw");
    std::string plain;
    EXPECT_EQ(platform::readSealedFile(dataRoot() / "cookies", plain), platform::SealedStatus::Success);
    EXPECT_EQ(plain, "jar");
}

TEST_F(KeychainTest, ProcessesSharingTheKeyFolderAgreeOnOneKey) {
    // Two first launches on different data folders, started together, many times.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // A new folder each round, so both children find no key and race to create the first one.
        platform::SecretKey::setFolder(keyFolder() / std::to_string(round));
        fs::path files[2] = {dataRoot() / ("a" + std::to_string(round)), dataRoot() / ("b" + std::to_string(round))};
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            // The child inherits the key folder set above. It reports through its exit code,
            // because a failed check in the child would not reach the parent, and _exit keeps it
            // from running on into the rest of the test.
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0)
                ::_exit(platform::writeSealedFile(files[i], "secret") == platform::SealedStatus::Success ? 0 : 1);
        }
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // The exit code means something only after a normal exit, so a child ended by a signal
            // fails here as well.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // The parent opens both files with the one key now in the folder. Had each child sealed
        // with a key of its own, one of the two would not open.
        for (const auto& file : files) {
            std::string plain;
            EXPECT_EQ(platform::readSealedFile(file, plain), platform::SealedStatus::Success) << file;
        }
    }
    platform::SecretKey::setFolder(keyFolder());
}
