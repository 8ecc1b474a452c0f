#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Foundation/KVTImageCache.h"
#include "Foundation/Settings.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/Threads.h"
#include "Platform/UI/Image.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Keeps the cache's worker busy until released, to see what waits for it.
class HeldWorker {
public:
    HeldWorker() {
        KVTImageCache::housekeeping().async([released = released_] { released.wait(); });
    }
    ~HeldWorker() { release(); }
    void release() {
        if (held_) release_.set_value();
        held_ = false;
        KVTImageCache::housekeeping().drain();
    }

private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    bool held_ = true;
};

void writeFile(const fs::path& file, const std::string& text = "x") { std::ofstream(file) << text; }

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

// The folders set aside for deletion beside the cache's own.
std::vector<fs::path> foldersAside() {
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(platform::Paths::caches()))
        if (e.path().filename().string().starts_with("ImageCache.deleting.")) aside.push_back(e.path());
    return aside;
}

// Every file under a folder, by its path from there, with its contents.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!fs::is_regular_file(e.symlink_status())) continue;
        std::ifstream in(e.path());
        files[fs::relative(e.path(), folder).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::size_t filesCountUnder(const fs::path& folder) {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (fs::is_regular_file(e.symlink_status())) ++n;
    return n;
}

platform::Bytes tinyPicture() {
    return platform::Image::fromPixels(1, 1, std::vector<std::uint8_t>{1, 2, 3, 255})->pngData();
}

} // namespace

class ImageCacheFolderTest : public kvttest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Settings::sharedInstance().reset();
        fs::create_directories(KVTImageCache::cacheFolder());
    }
    void TearDown() override {
        KVTImageCache::stopDeletingAfter(KVTImageCache::kKeepDeleting);
        KVTImageCache::failSettingAside(0);
        KVTImageCache::failDeleting(0);
        KVTImageCache::setMaxFolderBytes(0);
        KVTImageCache::setMaxEntries(0);
        PlatformTest::TearDown();
    }
    // As a new process would: the cache knows nothing of the folder but what
    // is on disk (it has worked in another folder since).
    void asANewRun() {
        KVTImageCache::housekeeping().drain();
        {
            kvttest::TempDir other;
            platform::Paths::setDataRoot(other.path());
            EXPECT_TRUE(KVTImageCache::saveImageNamed("elsewhere", tinyPicture()));
            KVTImageCache::housekeeping().drain();
        }
        platform::Paths::setDataRoot(dataRoot());
        KVTImageCache::stopDeletingAfter(KVTImageCache::kKeepDeleting);
    }
};

// The cache's tasks go to a queue that has no worker, and starts one only
// when the system lets it.
class WorkerlessQueue {
public:
    WorkerlessQueue() {
        KVTImageCache::housekeeping().drain();
        platform::failNextThreadStarts(1);
        queue_ = std::make_unique<platform::WorkQueue>(1, platform::WorkQueue::Kind::upkeep);
        KVTImageCache::setHousekeeping(queue_.get());
    }
    ~WorkerlessQueue() {
        queue_->drain();
        KVTImageCache::setHousekeeping(nullptr);
    }
    std::size_t workers() const { return queue_->width(); }

private:
    std::unique_ptr<platform::WorkQueue> queue_;
};

// Emptying renames the folder aside and leaves its files to the worker: the
// caller deletes nothing and the cache works at once on an empty folder.
TEST_F(ImageCacheFolderTest, EmptyingLeavesTheDeletionToTheWorker) {
    const int kEntries = 1200; // more than one slice of the worker
    for (int i = 0; i < kEntries; ++i) writeFile(KVTImageCache::cacheFolder() / ("e" + std::to_string(i)));
    {
        HeldWorker held;
        KVTImageCache::bustImageCache();
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(KVTImageCache::cacheFolder())));
        EXPECT_TRUE(namesIn(KVTImageCache::cacheFolder()).empty());
        const auto aside = foldersAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(namesIn(aside[0]).size(), static_cast<std::size_t>(kEntries)) << "the caller deleted nothing";
        EXPECT_TRUE(KVTImageCache::saveImageNamed("fresh", tinyPicture()));
        EXPECT_TRUE(KVTImageCache::imageIsCached("fresh"));
        KVTImageCache::bustImageCache(); // a second answer before the worker got to the first
        EXPECT_EQ(foldersAside().size(), 2u);
        // Nobody waits for the deletion: the app is idle meanwhile.
        EXPECT_EQ(platform::WorkQueue::outstandingEverywhere(), 0u);
        EXPECT_GT(platform::WorkQueue::upkeepOutstanding(), 0u);
    }
    EXPECT_TRUE(foldersAside().empty());
    EXPECT_TRUE(namesIn(KVTImageCache::cacheFolder()).empty());

    // What a killed run left: a folder set aside (holding a folder and a link
    // out) and a write cut short. The next start deletes them, not the link's target.
    kvttest::TempDir outside;
    writeFile(outside.path() / "precious");
    const fs::path left = platform::Paths::caches() / "ImageCache.deleting.1.0";
    fs::create_directories(left / "sub");
    writeFile(left / "a");
    writeFile(left / "sub" / "b");
    fs::create_symlink(outside.path(), left / "link");
    writeFile(KVTImageCache::cacheFolder() / "kept");
    writeFile(KVTImageCache::cacheFolder() / "kept.tmp.1.0");
    KVTImageCache::removeLeftoversOfEarlierRuns();
    KVTImageCache::housekeeping().drain();
    EXPECT_TRUE(foldersAside().empty());
    EXPECT_EQ(namesIn(KVTImageCache::cacheFolder()), std::set<std::string>{"kept"});
    EXPECT_EQ(namesIn(outside.path()), std::set<std::string>{"precious"});
}

// Expiry walks and deletes on the worker too.
TEST_F(ImageCacheFolderTest, ExpiryLeavesTheDeletionToTheWorker) {
    Settings::sharedInstance().setImageCacheValues(60, 0);
    writeFile(KVTImageCache::cacheFolder() / "old");
    writeFile(KVTImageCache::cacheFolder() / "new");
    fs::last_write_time(KVTImageCache::cacheFolder() / "old", fs::file_time_type::clock::now() - std::chrono::hours(2));
    HeldWorker held;
    KVTImageCache::clearImageCache();
    EXPECT_EQ(namesIn(KVTImageCache::cacheFolder()).size(), 2u) << "the caller deleted nothing";
    held.release();
    EXPECT_EQ(namesIn(KVTImageCache::cacheFolder()), std::set<std::string>{"new"});
}

// Tiny entries are bounded by their number and by the blocks they take, not
// by their bodies' bytes; past either bound the oldest go.
TEST_F(ImageCacheFolderTest, TheFolderIsBoundByEntriesAndByTheDiskTheyTake) {
    const struct Case {
        const char* name;
        std::uintmax_t capBytes;
        std::size_t capEntries;
    } cases[] = {
        {"entries", 0, 8},
        {"disk", 1, 0}, // 20 bodies of under 100 bytes would fit in their own bytes
    };
    const auto body = tinyPicture();
    ASSERT_LT(body.size(), 100u);
    // Eight entries' worth of the file system's own blocks (4, 16 or 64 KB).
    ASSERT_TRUE(KVTImageCache::saveImageNamed("probe", body));
    struct stat st {};
    ASSERT_EQ(::lstat(KVTImageCache::pathForKey("probe").c_str(), &st), 0);
    const std::uintmax_t entryDisk = std::max<std::uintmax_t>(static_cast<std::uintmax_t>(st.st_blocks) * 512, 4096);
    for (auto c : cases) {
        if (c.capBytes) c.capBytes = 8 * entryDisk;
        SCOPED_TRACE(c.name);
        KVTImageCache::bustImageCache();
        KVTImageCache::setMaxFolderBytes(c.capBytes);
        KVTImageCache::setMaxEntries(c.capEntries);
        const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (int i = 10; i < 30; ++i) {
            const std::string name = "e" + std::to_string(i);
            ASSERT_TRUE(KVTImageCache::saveImageNamed(name, body));
            KVTImageCache::housekeeping().drain();
            fs::last_write_time(KVTImageCache::pathForKey(name), anHourAgo + std::chrono::seconds(i));
        }
        const auto kept = namesIn(KVTImageCache::cacheFolder());
        EXPECT_LE(kept.size(), 8u);
        EXPECT_GE(kept.size(), 6u);
        EXPECT_TRUE(kept.count("e29")) << "the newest stays";
        EXPECT_FALSE(kept.count("e10")) << "the oldest goes";
    }
}

// A link in place of the folder is removed and a real folder made, whatever
// the cache does first; what the link pointed to keeps its files.
TEST_F(ImageCacheFolderTest, NoLinkIsFollowedOutOfTheCache) {
    const struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"empty", [] { KVTImageCache::bustImageCache(); }},
        {"expire", [] { KVTImageCache::clearImageCache(); }}, // a lifetime of 0: every entry is expired
        {"look up", [] { EXPECT_FALSE(KVTImageCache::imageIsCached("A1")); }},
        {"save", [] { EXPECT_TRUE(KVTImageCache::saveImageNamed("new", tinyPicture())); }},
        {"start", [] { KVTImageCache::removeLeftoversOfEarlierRuns(); }},
    };
    kvttest::TempDir outside;
    writeFile(outside.path() / "precious");
    writeFile(outside.path() / "A1");
    fs::last_write_time(outside.path() / "A1", fs::file_time_type::clock::now() - std::chrono::hours(2));
    const auto folder = KVTImageCache::cacheFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directory_symlink(outside.path(), folder);
        c.run();
        KVTImageCache::housekeeping().drain();
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
        EXPECT_EQ(namesIn(outside.path()), (std::set<std::string>{"A1", "precious"}));
    }

    // Links in place of entries: a look-up removes the link, a save replaces
    // it, and emptying or making room removes it; never the files they point to.
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_symlink(outside.path() / "A1", folder / "A1");
    fs::create_symlink(outside.path() / "precious", folder / "A2");
    fs::create_symlink(outside.path() / "precious", folder / "A3");
    EXPECT_FALSE(KVTImageCache::imageIsCached("A1"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "A1")));
    ASSERT_TRUE(KVTImageCache::saveImageNamed("A2", tinyPicture()));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "A2")));
    KVTImageCache::setMaxEntries(1);
    for (const char* name : {"A4", "A6"}) ASSERT_TRUE(KVTImageCache::saveImageNamed(name, tinyPicture()));
    KVTImageCache::housekeeping().drain();
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "A3")));
    fs::create_symlink(outside.path() / "precious", folder / "A5");
    KVTImageCache::bustImageCache();
    KVTImageCache::housekeeping().drain();
    EXPECT_EQ(namesIn(outside.path()), (std::set<std::string>{"A1", "precious"}));
    std::ifstream precious(outside.path() / "precious");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(precious), {}), "x");
}

// A link in place of a folder above the cache's own: the cache is off, says
// so once, and nothing where the link points is read, moved or deleted.
TEST_F(ImageCacheFolderTest, NoLinkAboveTheFolderIsFollowed) {
    const struct Case {
        const char* linked;     // from the data folder
        const char* theirCache; // the same cache's folder from where the link points
    } cases[] = {
        {"Library", "Caches/ImageCache"},
        {"Library/Caches", "ImageCache"},
    };
    const std::string url = "https://images.kvt.test/far.jpg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linked);
        kvttest::TempDir outside;
        // There, what looks like a cache far over its bounds, expired, with
        // an emptying and a write left by an earlier run.
        const fs::path theirs = outside.path() / c.theirCache;
        fs::create_directories(theirs);
        for (int i = 0; i < 20; ++i) writeFile(theirs / ("e" + std::to_string(i)));
        const auto picture = tinyPicture();
        writeFile(theirs / KVTImageCache::keyForURL(url), std::string(picture.begin(), picture.end()));
        writeFile(theirs / "e1.tmp.1.0");
        fs::create_directories(theirs.parent_path() / "ImageCache.deleting.1.0");
        writeFile(theirs.parent_path() / "ImageCache.deleting.1.0" / "a");
        for (const auto& e : fs::recursive_directory_iterator(outside.path()))
            fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(2));
        const auto before = filesUnder(outside.path());

        fs::remove_all(dataRoot() / "Library");
        fs::create_directories((dataRoot() / c.linked).parent_path());
        fs::create_directory_symlink(outside.path(), dataRoot() / c.linked);
        KVTImageCache::setMaxEntries(4);
        platform::ConsoleCapture console;
        KVTImageCache::removeLeftoversOfEarlierRuns();
        EXPECT_FALSE(KVTImageCache::imageIsCached("e2"));
        EXPECT_FALSE(KVTImageCache::storedBodyForURL(url).has_value());
        EXPECT_FALSE(KVTImageCache::saveImageNamed("new", picture));
        KVTImageCache::removeEntry("e3");
        KVTImageCache::clearImageCache(); // a lifetime of 0: all expired
        KVTImageCache::bustImageCache();
        KVTImageCache::housekeeping().drain();
        EXPECT_EQ(filesUnder(outside.path()), before);
        EXPECT_TRUE(fs::is_symlink(dataRoot() / c.linked));
        EXPECT_EQ(console.countContaining("The picture cache is off"), 1u);
    }
}

// When the folder cannot be set aside (busy, refused), it is emptied in
// place on the worker, and its pictures are no longer served meanwhile.
TEST_F(ImageCacheFolderTest, AFolderThatCannotBeSetAsideIsEmptiedInPlace) {
    for (int error : {EBUSY, EACCES}) {
        SCOPED_TRACE(error);
        ASSERT_TRUE(KVTImageCache::saveImageNamed("old", tinyPicture()));
        KVTImageCache::failSettingAside(error);
        {
            HeldWorker held;
            KVTImageCache::bustImageCache();
            EXPECT_FALSE(KVTImageCache::imageIsCached("old"));
            EXPECT_TRUE(foldersAside().empty());
        }
        EXPECT_TRUE(namesIn(KVTImageCache::cacheFolder()).empty());
        KVTImageCache::failSettingAside(0);
        EXPECT_TRUE(KVTImageCache::saveImageNamed("new", tinyPicture()));
        EXPECT_TRUE(KVTImageCache::imageIsCached("new"));
        KVTImageCache::bustImageCache();
        KVTImageCache::housekeeping().drain();
    }
}

// A run that ends while the folder is emptied in place leaves a mark: the
// next start serves nothing of it and finishes the emptying.
TEST_F(ImageCacheFolderTest, AnEmptyingInPlaceCutByTheEndOfARunIsFinishedByTheNextStart) {
    const auto folder = KVTImageCache::cacheFolder();
    for (int i = 0; i < 1200; ++i) writeFile(folder / ("e" + std::to_string(i)));
    KVTImageCache::failSettingAside(EBUSY);
    KVTImageCache::stopDeletingAfter(700); // the run ends then
    KVTImageCache::bustImageCache();
    KVTImageCache::housekeeping().drain();
    ASSERT_EQ(namesIn(folder).size(), 500u);
    KVTImageCache::failSettingAside(0);

    asANewRun();
    const std::string left = *namesIn(folder).begin();
    {
        HeldWorker held;
        KVTImageCache::removeLeftoversOfEarlierRuns();
        EXPECT_FALSE(KVTImageCache::imageIsCached(left)) << "nothing of it is served";
    }
    EXPECT_TRUE(namesIn(folder).empty());
    EXPECT_TRUE(foldersAside().empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(platform::Paths::caches() / "ImageCache.emptying")));
    EXPECT_TRUE(KVTImageCache::saveImageNamed("new", tinyPicture()));
    EXPECT_TRUE(KVTImageCache::imageIsCached("new"));

    // Through, it leaves no mark: the next start empties nothing.
    asANewRun();
    KVTImageCache::removeLeftoversOfEarlierRuns();
    KVTImageCache::housekeeping().drain();
    EXPECT_TRUE(KVTImageCache::imageIsCached("new"));
}

// A folder whose files cannot be deleted (read-only) serves nothing and
// keeps nothing, says once why, and works again once an emptying gets
// through; a start meanwhile serves nothing of it either.
TEST_F(ImageCacheFolderTest, AFolderThatCannotBeEmptiedServesNothingAndSaysWhyOnce) {
    const auto folder = KVTImageCache::cacheFolder();
    ASSERT_TRUE(KVTImageCache::saveImageNamed("old", tinyPicture()));
    KVTImageCache::failSettingAside(EBUSY);
    KVTImageCache::failDeleting(EACCES);
    platform::ConsoleCapture console;
    for (int attempt = 0; attempt < 2; ++attempt) {
        KVTImageCache::bustImageCache();
        KVTImageCache::housekeeping().drain();
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"old"});
        EXPECT_FALSE(KVTImageCache::imageIsCached("old"));
        EXPECT_FALSE(KVTImageCache::storedBody("old").has_value());
        EXPECT_FALSE(KVTImageCache::saveImageNamed("new", tinyPicture()));
    }
    EXPECT_EQ(console.countContaining("The picture cache cannot empty " + folder.string() + ": " +
                                      std::strerror(EACCES)),
              1u);
    asANewRun();
    KVTImageCache::removeLeftoversOfEarlierRuns();
    EXPECT_FALSE(KVTImageCache::imageIsCached("old"));
    KVTImageCache::housekeeping().drain();
    EXPECT_EQ(console.countContaining("The picture cache cannot empty"), 1u);

    KVTImageCache::failDeleting(0);
    KVTImageCache::bustImageCache();
    KVTImageCache::housekeeping().drain();
    EXPECT_TRUE(namesIn(folder).empty());
    EXPECT_TRUE(KVTImageCache::saveImageNamed("new", tinyPicture()));
    EXPECT_TRUE(KVTImageCache::imageIsCached("new"));
}

// A run that ends while it counts a folder far over its bounds has already
// deleted entries that go whatever the rest holds, never one of the newest;
// the next start goes on from there.
TEST_F(ImageCacheFolderTest, ARunEndingWhileTheTrimCountsHasMadeRoom) {
    constexpr int kFiles = 1500; // three slices of the worker
    const auto folder = KVTImageCache::cacheFolder();
    KVTImageCache::setMaxEntries(100); // 75 stay
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::set<std::string> newest;
    for (int i = 0; i < kFiles; ++i) {
        // Ages in another order than the names are made in, as the folder lists them or not.
        const int age = (i * 7919) % kFiles;
        const std::string name = "e" + std::to_string(i);
        writeFile(folder / name);
        fs::last_write_time(folder / name, anHourAgo + std::chrono::seconds(age));
        if (age >= kFiles - 75) newest.insert(name);
    }
    {
        HeldWorker held;
        KVTImageCache::removeLeftoversOfEarlierRuns();
        // After the count's first slice, the run ends.
        KVTImageCache::housekeeping().async([] { KVTImageCache::stopDeletingAfter(0); });
    }
    const auto left = namesIn(folder);
    EXPECT_LT(left.size(), static_cast<std::size_t>(kFiles)) << "the first slice deleted";
    for (const auto& name : newest) EXPECT_TRUE(left.count(name)) << name;

    asANewRun();
    KVTImageCache::removeLeftoversOfEarlierRuns();
    KVTImageCache::housekeeping().drain();
    EXPECT_EQ(namesIn(folder), newest);
}

// A temporary file of this process's id that is older than the run was left
// by an earlier run of the same id (as in a container): the start deletes it,
// and a write under way now stays.
TEST_F(ImageCacheFolderTest, AnEarlierRunsLeftoverOfThisProcessIdIsNoWriteUnderWay) {
    const auto folder = KVTImageCache::cacheFolder();
    const std::string pid = std::to_string(::getpid());
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::set<std::string> leftovers;
    for (int n = 0; n < 64; ++n) leftovers.insert("A.tmp." + pid + "." + std::to_string(n));
    leftovers.insert("B.tmp." + pid + ".7");
    for (const auto& name : leftovers) {
        writeFile(folder / name);
        fs::last_write_time(folder / name, anHourAgo);
    }
    const std::string underWay = "C.tmp." + pid + ".999999";
    writeFile(folder / underWay);
    writeFile(folder / "kept");
    KVTImageCache::removeLeftoversOfEarlierRuns();
    KVTImageCache::housekeeping().drain();
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"kept", underWay}));
    EXPECT_TRUE(KVTImageCache::saveImageNamed("A", tinyPicture()));
    EXPECT_TRUE(KVTImageCache::imageIsCached("A"));
}

// When the cache's worker cannot be had (no thread), a trim or an emptying
// is not left on its way for the run: the next write asks for it again.
TEST_F(ImageCacheFolderTest, ARefusedTrimOrEmptyingIsAskedForAgainByTheNextWrite) {
    const auto folder = KVTImageCache::cacheFolder();
    {
        WorkerlessQueue queue;
        ASSERT_EQ(queue.workers(), 0u);
        KVTImageCache::setMaxEntries(4);
        const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (int i = 10; i < 16; ++i) {
            const auto file = folder / ("e" + std::to_string(i));
            writeFile(file);
            fs::last_write_time(file, anHourAgo + std::chrono::seconds(i));
        }
        platform::failNextThreadStarts(1);
        ASSERT_TRUE(KVTImageCache::saveImageNamed("e16", tinyPicture()));
        ASSERT_EQ(queue.workers(), 0u) << "the trim was refused";
        ASSERT_TRUE(KVTImageCache::saveImageNamed("e17", tinyPicture()));
    }
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"e15", "e16", "e17"}));

    {
        WorkerlessQueue queue;
        KVTImageCache::failSettingAside(EBUSY);
        platform::failNextThreadStarts(1);
        KVTImageCache::bustImageCache(); // the emptying is refused; the deletion aside gets a worker
        ASSERT_EQ(namesIn(folder).size(), 3u);
        EXPECT_FALSE(KVTImageCache::imageIsCached("e17"));
        EXPECT_FALSE(KVTImageCache::saveImageNamed("new", tinyPicture())) << "asks for the emptying again";
    }
    EXPECT_TRUE(namesIn(folder).empty());
    EXPECT_TRUE(KVTImageCache::saveImageNamed("new", tinyPicture()));
    EXPECT_TRUE(KVTImageCache::imageIsCached("new"));
}

// A folder left over its bounds by an earlier run is brought within them at
// start, on the worker, whether or not a picture is stored.
TEST_F(ImageCacheFolderTest, AFolderOverItsBoundsIsTrimmedAtStart) {
    KVTImageCache::setMaxEntries(8);
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 10; i < 30; ++i) {
        const auto file = KVTImageCache::cacheFolder() / ("e" + std::to_string(i));
        writeFile(file);
        fs::last_write_time(file, anHourAgo + std::chrono::seconds(i));
    }
    {
        HeldWorker held;
        KVTImageCache::removeLeftoversOfEarlierRuns();
        EXPECT_EQ(namesIn(KVTImageCache::cacheFolder()).size(), 20u) << "the start does not wait for it";
    }
    const auto kept = namesIn(KVTImageCache::cacheFolder());
    EXPECT_EQ(kept.size(), 6u);
    EXPECT_TRUE(kept.count("e29")) << "the newest stays";
    EXPECT_FALSE(kept.count("e23")) << "the oldest go";
}

// An entry picked to go that is written again before the trim deletes it
// stays, newer than the cut, and is counted with what stays: the folder is
// trimmed again and later entries keep it within its bounds.
TEST_F(ImageCacheFolderTest, AnEntryWrittenAgainBeforeTheTrimDeletesItIsCounted) {
    KVTImageCache::setMaxEntries(8);
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 10; i < 19; ++i) {
        const auto file = KVTImageCache::cacheFolder() / ("e" + std::to_string(i));
        writeFile(file);
        fs::last_write_time(file, anHourAgo + std::chrono::seconds(i));
    }
    const std::set<std::string> rewritten = {"e10", "e11", "e12", "e13"};
    {
        HeldWorker held;
        // Ten entries: the trim keeps six, e10 to e13 go.
        ASSERT_TRUE(KVTImageCache::saveImageNamed("e19", tinyPicture()));
        // After the count, before the deletions.
        KVTImageCache::housekeeping().async([&] {
            EXPECT_EQ(namesIn(KVTImageCache::cacheFolder()).size(), 10u) << "counted, nothing deleted yet";
            for (const auto& name : rewritten) EXPECT_TRUE(KVTImageCache::saveImageNamed(name, tinyPicture()));
        });
    }
    for (const char* name : {"e20", "e21"}) {
        ASSERT_TRUE(KVTImageCache::saveImageNamed(name, tinyPicture()));
        KVTImageCache::housekeeping().drain();
    }
    const auto kept = namesIn(KVTImageCache::cacheFolder());
    EXPECT_LE(kept.size(), 8u);
    for (const auto& name : rewritten) EXPECT_TRUE(kept.count(name)) << name << " is among the newest";
    EXPECT_TRUE(kept.count("e21"));
}

// The trim keeps the newest run of entries that fits three quarters of the
// bounds: an older entry small enough to fit does not stay where a newer one
// went, equal times go by name, and a folder exactly at its bounds is left.
TEST_F(ImageCacheFolderTest, TheTrimKeepsTheNewestRunThatFits) {
    // What a one-byte file takes on this file system.
    writeFile(dataRoot() / "probe");
    struct stat st {};
    ASSERT_EQ(::lstat((dataRoot() / "probe").c_str(), &st), 0);
    const std::uintmax_t s = std::max<std::uintmax_t>(static_cast<std::uintmax_t>(st.st_blocks) * 512, 4096);
    struct File {
        const char* name;
        int second;
        std::uintmax_t blocks; // of s: one is a one-byte file
    };
    const struct Case {
        const char* name;
        std::uintmax_t capBlocks; // 0: as shipped
        std::size_t capEntries;   // 0: as shipped
        std::vector<File> files;
        std::set<std::string> kept;
    } cases[] = {
        {"an older small entry does not stay where a newer large one went",
         6,
         0,
         {{"a0", 0, 1}, {"a1", 0, 1}, {"big", 1, 8}, {"n1", 2, 1}, {"n2", 3, 1}, {"n3", 3, 1}},
         {"n1", "n2", "n3"}},
        {"equal times go by name",
         0,
         4,
         {{"e", 0, 1}, {"d", 0, 1}, {"c", 0, 1}, {"b", 0, 1}, {"a", 0, 1}},
         {"c", "d", "e"}},
        {"exactly at the bound, nothing goes",
         6,
         0,
         {{"f0", 0, 1}, {"f1", 1, 1}, {"f2", 2, 1}, {"f3", 3, 1}, {"f4", 4, 1}, {"f5", 5, 1}},
         {"f0", "f1", "f2", "f3", "f4", "f5"}},
        {"exactly three quarters stay",
         4,
         0,
         {{"g0", 0, 1}, {"g1", 1, 1}, {"g2", 2, 1}, {"g3", 3, 1}, {"g4", 4, 1}},
         {"g2", "g3", "g4"}},
    };
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvttest::TempDir root; // a folder of its own: counted afresh
        platform::Paths::setDataRoot(root.path());
        fs::create_directories(KVTImageCache::cacheFolder());
        KVTImageCache::setMaxFolderBytes(c.capBlocks * s);
        KVTImageCache::setMaxEntries(c.capEntries);
        for (const auto& f : c.files) {
            const auto file = KVTImageCache::cacheFolder() / f.name;
            writeFile(file, std::string(f.blocks == 1 ? 1 : f.blocks * s, 'x'));
            fs::last_write_time(file, anHourAgo + std::chrono::seconds(f.second));
        }
        KVTImageCache::removeLeftoversOfEarlierRuns();
        KVTImageCache::housekeeping().drain();
        EXPECT_EQ(namesIn(KVTImageCache::cacheFolder()), c.kept);
    }
    platform::Paths::setDataRoot(dataRoot());
}

// Deleting stops between files when the run ends, inside a subfolder too;
// the next start deletes the rest.
TEST_F(ImageCacheFolderTest, DeletingStopsBetweenFilesAndTheNextStartGoesOn) {
    const fs::path left = platform::Paths::caches() / "ImageCache.deleting.1.0";
    fs::create_directories(left / "sub" / "deeper");
    for (int i = 0; i < 200; ++i) writeFile(left / ("a" + std::to_string(i)));
    for (int i = 0; i < 1000; ++i) writeFile(left / "sub" / ("b" + std::to_string(i)));
    for (int i = 0; i < 100; ++i) writeFile(left / "sub" / "deeper" / ("c" + std::to_string(i)));
    KVTImageCache::stopDeletingAfter(700); // within the subfolder, whichever comes first
    KVTImageCache::removeLeftoversOfEarlierRuns();
    KVTImageCache::housekeeping().drain();
    ASSERT_TRUE(fs::exists(left));
    EXPECT_EQ(filesCountUnder(left), 1300u - 700u);

    KVTImageCache::stopDeletingAfter(KVTImageCache::kKeepDeleting);
    KVTImageCache::removeLeftoversOfEarlierRuns();
    KVTImageCache::housekeeping().drain();
    EXPECT_FALSE(fs::exists(fs::symlink_status(left)));
}
