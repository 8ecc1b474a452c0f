/*
 * Exercises file bookmarks, directory helpers, the log file, version numbers and generated UUIDs.
 * Bookmarks are saved in the user defaults under a key and resolved back to a path, so their tests
 * work on both the disk and the defaults. The log checks measure growth around a single call and
 * then trim a separate file. The version and UUID tests need no fixture because they touch
 * neither.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

#include "Foundation/KVTFileManager.h"
#include "Foundation/Logger.h"
#include "Foundation/Version.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

class FilesTest : public kvttest::PlatformTest {
protected:
    // Creating the directories again is harmless when they exist. The temporary stream is
    // destroyed at the end of its statement, which flushes and closes the file before the path is
    // returned.
    fs::path writeFile(const std::string& name, const std::string& text) {
        auto dir = *KVTFileManager::applicationCacheDirectory();
        fs::create_directories(dir);
        std::ofstream(dir / name) << text;
        return dir / name;
    }
};

TEST_F(FilesTest, BookmarksFindTheFileAgainUntilItIsGone) {
    EXPECT_EQ(*KVTFileManager::applicationCacheDirectory(), platform::Paths::caches() / "com.kvt.tablet");
    EXPECT_FALSE(KVTFileManager::urlForNSDefaultBookmark("splashPortraitDirectoryBookmark_IPad"));

    fs::path file = writeFile("SplashPortrait_IPad.png", "png");
    KVTFileManager::createAndSaveBookmark(file, "splashPortraitDirectoryBookmark_IPad");
    // Kept in the stored defaults, so the next start finds it.
    platform::UserDefaults::resetStandard(platform::UserDefaults::standard().file());
    EXPECT_EQ(KVTFileManager::urlForNSDefaultBookmark("splashPortraitDirectoryBookmark_IPad"), file);

    // Deleted: resolution fails.
    KVTFileManager::createAndSaveBookmark(file, "key");
    // The bookmark was made while the file still existed, so this covers a valid bookmark whose
    // target has since gone.
    KVTFileManager::deleteIfFileExistsWithUrl(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(KVTFileManager::urlForNSDefaultBookmark("key"));
    KVTFileManager::deleteIfFileExistsWithUrl(file); // missing: nothing happens

    // No bookmark for a missing file clears the key; junk data resolves to nothing.
    KVTFileManager::createAndSaveBookmark(file, "key");
    EXPECT_TRUE(platform::UserDefaults::standard().object("key").isNil());
    EXPECT_FALSE(KVTFileManager::urlForBookmark({'{', 'x'}));
}

TEST_F(FilesTest, FileUtilitiesAndLogFile) {
    std::string dir = (dataRoot() / "a" / "b").string();
    EXPECT_TRUE(FileManager::createDirectory(dir));
    std::ofstream(dir + "/one.txt") << "1";
    std::ofstream(dir + "/two.txt") << "2";
    fs::create_directories(dir + "/sub");
    // The subdirectory is not counted: two files and "sub" give 2.
    EXPECT_EQ(FileManager::fileCount(dir), 2);
    EXPECT_TRUE(FileManager::doesDirExist(dir));
    EXPECT_TRUE(FileManager::deleteFile(dir + "/one.txt"));
    EXPECT_FALSE(FileManager::deleteFile(dir + "/one.txt"));
    // The directory still holds two.txt and "sub", so deletion has to be recursive.
    EXPECT_TRUE(FileManager::deleteDirectory(dir));
    EXPECT_FALSE(FileManager::doesFileExist(dir));

    // One dated line per call.
    std::string path = Logger::logFilePath();
    // The path argument has no effect: two unrelated names are passed in this test and both report
    // the log's size. It is taken before logging so that the growth can be compared.
    auto before = Logger::fileSizeFromfile("ignored");
    Logger::sharedInstance().log("settings applied");
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    // The stamp has a month abbreviation, an unpadded day and a 12-hour clock, and the message is
    // followed by a closing " : ".
    EXPECT_TRUE(std::regex_match(last, std::regex(R"([A-Z][a-z]{2} \d{1,2}, \d{4} \d{1,2}:\d{2}:\d{2} [AP]M : settings applied : )")))
        << last;
    // getline strips the newline, hence the extra 1.
    EXPECT_EQ(Logger::fileSizeFromfile("/anything"), before + static_cast<long long>(last.size()) + 1);

    // A file over the limit keeps its last three quarters of the limit.
    fs::path big = dataRoot() / "big.log";
    // The limit is given in megabytes: 1 means 1048576 bytes, so this file is ten bytes over and
    // is cut to 1048576 * 3 / 4 = 786432.
    std::string content(1048576 + 10, 'a');
    // The marker at the end tells whether the newest text survives; keeping the front instead
    // would leave only "a" characters.
    content.replace(content.size() - 3, 3, "end");
    std::ofstream(big) << content;
    Logger::trimLogFile(big.string(), 1);
    EXPECT_EQ(fs::file_size(big), 786432u);
    std::ifstream trimmed(big);
    std::string text((std::istreambuf_iterator<char>(trimmed)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.substr(text.size() - 3), "end");
}

TEST(VersionTest, ValuesTextAndComparison) {
    // Major, minor and micro are packed as major * 65536 + minor * 256 + micro, so "4.2.1" is
    // 262144 + 512 + 1 = 262657. The description leaves out a zero micro but keeps a zero minor.
    struct Case {
        const char* text;
        int number;
        const char* description;
    } cases[] = {{"4", 4 * 65536, "4.0"},
                 {"4.2", 4 * 65536 + 2 * 256, "4.2"},
                 {"4.2.0", 4 * 65536 + 2 * 256, "4.2"},
                 {"4.2.1", 4 * 65536 + 2 * 256 + 1, "4.2.1"},
                 {"255.255.255", 255 * 65536 + 255 * 256 + 255, "255.255.255"}};
    for (const auto& c : cases) {
        Version v(c.text);
        EXPECT_EQ(v.number(), c.number) << c.text;
        EXPECT_EQ(v.description(), c.description) << c.text;
    }
    // Rejected in turn: no text, four parts, a non-digit, a part above 255, an empty part, a sign
    // and a leading space.
    for (const char* bad : {"", "1.2.3.4", "1.x", "256", "1..2", "-1", " 1"})
        EXPECT_THROW(Version{std::string(bad)}, std::invalid_argument) << bad;
    // A part of 256 would carry into the next one: 1.256 would pack to the same number as 2.0.
    EXPECT_THROW(Version(1, 256), std::invalid_argument);

    // 4.2 packs to 262656 and 4.10 to 264704, whereas a text comparison would put "4.10" first.
    Version installed("4.2.0");
    Version offered("4.10");
    EXPECT_EQ(installed.compare(offered), -1); // by number, not by text
    EXPECT_EQ(offered.compare(installed), 1);
    EXPECT_EQ(installed.compare(4, 2), 0);
    EXPECT_EQ(installed.compareNumber(4 * 65536 + 512), 0);
    EXPECT_TRUE(installed < offered && installed <= offered && offered > installed && offered >= installed);
    EXPECT_TRUE(installed == Version(4, 2) && installed != offered);
    // The cast selects the overload taking a pointer; a null version throws instead of being
    // ranked.
    EXPECT_THROW(installed.compare(static_cast<const Version*>(nullptr)), std::invalid_argument);

    installed.setMicro(7);
    EXPECT_EQ(installed.description(), "4.2.7");
    EXPECT_EQ(installed.number(), 4 * 65536 + 2 * 256 + 7);
    EXPECT_THROW(installed.setMinor(300), std::invalid_argument);
}

// The pattern fixes the version digit at 4 and the variant digit at 8, 9, A or B, as random UUIDs
// require.
TEST(GuidTest, RandomUpperCaseUUIDs) {
    std::string a = GuidHelper::getUUID(), b = GuidHelper::getUUID();
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"))) << a;
    EXPECT_NE(a, b);
}
