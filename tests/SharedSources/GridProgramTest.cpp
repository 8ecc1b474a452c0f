// The app binary driven by steps through product grids: paging, the heart,
// the sort and filter panel with its pickers, and a grid of 30,000 products.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "Platform/Core/Paths.h"
#include "Shell/AppBinaryFixture.h"

namespace {

class GridProgramTest : public shelltest::AppBinaryTest {
protected:
    std::string runSteps(const std::string& steps) {
        auto script = dataRoot() / "steps.txt";
        std::ofstream(script) << steps;
        out_ = runApp("--script " + script.string());
        return out_;
    }
    // The screen printed after one step (its "== step ==" heading up to the next).
    std::string after(const std::string& step) const {
        auto at = out_.find("== " + step + " ==\n");
        if (at == std::string::npos) return {};
        auto end = out_.find("\n== ", at + 1);
        return out_.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    // Runs the app on the steps as runSteps does; its peak resident memory,
    // in MB, as the kernel counted it for the app's process. The app starts
    // from the small kvt-peak-rss: a process forked from this test would
    // count the test's own pages, which grow with every repeat.
    std::string runStepsMeasured(const std::string& steps, double& peakMB) {
        auto script = dataRoot() / "steps.txt";
        std::ofstream(script) << steps;
        const auto outFile = (dataRoot() / "out.txt").string();
        const auto peakFile = (dataRoot() / "peak.txt").string();
        std::vector<std::string> args = {kvttest::binaryDir().string() + "/kvt-peak-rss", peakFile,
                                         kvttest::binaryDir().string() + "/kvt-tablet",
                                         "--config", writeConfig(), "--data", (dataRoot() / "app").string(),
                                         "--keys", keyFolder().string(), "--now", kvttest::kFixedNowText,
                                         "--script", script.string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only what is safe between fork and exec.
            const int in = ::open("/dev/null", O_RDONLY), out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                      err = ::open("/dev/null", O_WRONLY);
            if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = -1;
        if (pid > 0) ::waitpid(pid, &status, 0);
        status_ = status;
        const std::string peakKB = platform::readFile(peakFile).value_or("");
        peakMB = peakKB.empty() ? -1 : std::strtod(peakKB.c_str(), nullptr) / 1024.0;
        out_ = platform::readFile(outFile).value_or("");
        return out_;
    }
    static std::size_t count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    std::string out_;
};

TEST_F(GridProgramTest, BestSellersPageInOnScrollingTheHeartGoesToTheServerAndAFruitlessSearchShowsThem) {
    // The heart toggles the server's list, which an earlier walk may have changed.
    ASSERT_EQ(sampleServer().post("/test/favorites/reset"), 200);
    runSteps("open kvtapp://shop/bestsellers\nwait (100 Products)\nscroll\nscroll\ntap Favorite\nscroll up\n"
             "tap search\ntype xylophone\nenter\nwait NO RESULTS FOUND\nquit\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out_;
    EXPECT_EQ(out_.find("\n! "), std::string::npos) << out_;

    // The first page, and the second asked for as soon as the first is full.
    std::string opened = after("wait (100 Products)");
    EXPECT_NE(opened.find("ProductCollectionViewController \"Best Sellers\""), std::string::npos) << opened;
    EXPECT_NE(opened.find("text \"(100 Products)\""), std::string::npos) << opened;
    EXPECT_NE(opened.find("button \"FILTER & SORT\""), std::string::npos) << opened;
    EXPECT_NE(opened.find("cell \"\xE2\x99\xA1 | Signature Satin Sweater | $52.95"), std::string::npos) << opened;
    EXPECT_NE(opened.find("(63 more cells out of sight below)"), std::string::npos) << opened;
    EXPECT_EQ(opened.find("NULL"), std::string::npos) << "no note reads as a word" << opened;

    // The end of the list asks for the rest; at 100 nothing more is asked.
    EXPECT_NE(after("scroll").find("more cells out of sight"), std::string::npos);
    auto pages = sampleServer().requestsTo("/api/product/list/bestsellers");
    ASSERT_EQ(pages.size(), 2u) << out_;
    EXPECT_NE(pages[0].value("target", "").find("skip=36"), std::string::npos) << pages[0].dump();
    EXPECT_NE(pages[1].value("target", "").find("skip=72"), std::string::npos) << pages[1].dump();
    std::string scrolled = out_.substr(out_.rfind("== scroll ==\n"));
    scrolled = scrolled.substr(0, scrolled.find("\n== tap"));
    // All 100 are in the grid: those on show and those scrolled past.
    auto past = scrolled.find("\n            (");
    ASSERT_NE(past, std::string::npos) << scrolled;
    EXPECT_EQ(std::stoul(scrolled.substr(past + 14)) + count(scrolled, "\n            cell \""), 100u) << scrolled;
    EXPECT_NE(scrolled.find(" more cells out of sight above)"), std::string::npos) << "the rest is above\n" << scrolled;
    // Back at the top: the first cells again, the rest below.
    std::string top = after("scroll up");
    EXPECT_NE(top.find("cell \"\xE2\x99\xA1 | Signature Satin Sweater | $52.95"), std::string::npos) << top;
    EXPECT_NE(top.find(" more cells out of sight below)"), std::string::npos) << top;
    EXPECT_EQ(top.find(" above"), std::string::npos) << top;

    // The heart: filled on the cell, and the server's list follows.
    std::string hearted = after("tap Favorite");
    EXPECT_NE(hearted.find("button \"\xE2\x99\xA5\" [selected]"), std::string::npos) << hearted;
    auto toggles = sampleServer().requestsTo("/account/favorites/add-remove-favorite-product");
    ASSERT_EQ(toggles.size(), 1u) << out_;
    EXPECT_EQ(toggles[0].value("method", ""), "POST");

    // A search without results: the header says so, the best sellers follow.
    std::string none = after("wait NO RESULTS FOUND");
    EXPECT_NE(none.find("text \"NO RESULTS FOUND FOR \\\"xylophone\\\"\""), std::string::npos) << none;
    EXPECT_NE(none.find("BUT HERE ARE OUR BEST-SELLERS"), std::string::npos) << none;
    EXPECT_NE(none.find("cell \"\xE2\x99\xA1 | Signature Satin Sweater"), std::string::npos) << none;
    EXPECT_EQ(none.find("(100 Products)"), std::string::npos) << none;
}

// Turned at its end, the grid is shorter than where it was scrolled to: it
// comes back to its new end with the last cells in sight.
TEST_F(GridProgramTest, AGridTurnedAtItsEndShowsItsLastCells) {
    runSteps("open kvtapp://shop/bestsellers\nwait (100 Products)\nscroll\nscroll\nscroll\nscroll\nrotate landscape\nquit\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out_;
    EXPECT_EQ(out_.find("\n! "), std::string::npos) << out_;
    const std::string turned = after("rotate landscape");
    EXPECT_GT(count(turned, "\n            cell \""), 0u) << turned;
    EXPECT_NE(turned.find(" more cells out of sight above)"), std::string::npos) << turned;
    EXPECT_EQ(turned.find(" below)"), std::string::npos) << turned;
}

TEST_F(GridProgramTest, TheFilterPanelNarrowsACategoryGridAndCancelLeavesItAsItWas) {
    runSteps("open kvtapp://shop/1100\nwait (52 Products)\n"
             "tap FILTER & SORT\ntap Cancel\n"
             "tap FILTER & SORT\n"
             "tap Departments\ntap Bands\ntap Done\n"
             "tap Brand\ntap Marlowe\ntap Ostara\ntap Done\n"
             "tap Sort\ntap Newest\ntap Done\n"
             "tap Apply\nwait (4 Products)\nquit\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out_;
    EXPECT_EQ(out_.find("\n! "), std::string::npos) << out_;

    std::string panel = after("tap FILTER & SORT");
    for (const char* line : {"Popover:", "SortFilterViewController", "button \"Cancel\"", "button \"Apply\"",
                             "row \"Sort | Featured\"", "row \"Departments | Jewelry > Rings\"", "row \"Brand\"",
                             "row \"Color\"", "button \"Clear All\""})
        EXPECT_NE(panel.find(line), std::string::npos) << line << "\n" << panel;
    std::string cancelled = after("tap Cancel");
    EXPECT_EQ(cancelled.find("Popover:"), std::string::npos) << cancelled;
    EXPECT_NE(cancelled.find("text \"(52 Products)\""), std::string::npos) << cancelled;

    // The department walk: the chain, the chosen one checked, then its own level.
    std::string walk = after("tap Departments");
    EXPECT_NE(walk.find("button \"DEPARTMENTS\""), std::string::npos) << walk;
    EXPECT_NE(walk.find("row \"Rings\" [selected]"), std::string::npos) << walk;
    EXPECT_NE(walk.find("row \"  Bands\""), std::string::npos) << walk;
    EXPECT_NE(after("tap Bands").find("row \"Bands\" [selected]"), std::string::npos) << after("tap Bands");

    std::string brands = after("tap Ostara");
    EXPECT_NE(brands.find("row \"Marlowe\" [selected]"), std::string::npos) << brands;
    EXPECT_NE(brands.find("row \"Ostara\" [selected]"), std::string::npos) << brands;
    std::string chosen = after("tap Newest");
    EXPECT_NE(chosen.find("row \"Newest\" [selected]"), std::string::npos) << chosen;
    std::string before = out_.substr(out_.rfind("== tap Done ==\n"));
    EXPECT_NE(before.find("row \"Departments | Jewelry > Rings > Bands\""), std::string::npos) << before;
    EXPECT_NE(before.find("row \"Brand | Marlowe, Ostara\""), std::string::npos) << before;
    EXPECT_NE(before.find("row \"Sort | Newest\""), std::string::npos) << before;

    // Apply: the grid of the term, newest first, with the sample server's count.
    std::string applied = after("wait (4 Products)");
    EXPECT_EQ(applied.find("Popover:"), std::string::npos) << applied;
    EXPECT_NE(applied.find("text \"(4 Products)\""), std::string::npos) << applied;
    EXPECT_EQ(count(applied, "\n            cell \""), 4u) << applied;
    auto grids = sampleServer().requestsTo("/api/page-layout/1110-9115-9117");
    ASSERT_EQ(grids.size(), 1u) << out_;
    EXPECT_NE(grids[0].value("target", "").find("sort=new_arrivals"), std::string::npos) << grids[0].dump();
}

TEST_F(GridProgramTest, TheBrandIndexTurnsTheLongBrandListToALetter) {
    runSteps("open kvtapp://shop/bestsellers\nwait (100 Products)\n"
             "tap FILTER & SORT\ntap Brand\ntap index S\ntap Sablewood\ntap Done\nquit\n");
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out_;
    EXPECT_EQ(out_.find("\n! "), std::string::npos) << out_;

    // 24 brands: the A-Z picker, its index down the side, S out of sight.
    std::string opened = after("tap Brand");
    EXPECT_NE(opened.find("section \"A\""), std::string::npos) << opened;
    EXPECT_NE(opened.find("index \"A\" \"B\" \"C\""), std::string::npos) << opened;
    EXPECT_EQ(opened.find("row \"Sablewood\""), std::string::npos) << opened;
    std::string turned = after("tap index S");
    EXPECT_NE(turned.find("row \"Sablewood\""), std::string::npos) << turned;
    EXPECT_EQ(turned.find("row \"Ardenvale\""), std::string::npos) << turned;
    EXPECT_NE(after("tap Sablewood").find("row \"Sablewood\" [selected]"), std::string::npos);
    EXPECT_NE(after("tap Done").find("row \"Brand | Sablewood\""), std::string::npos) << after("tap Done");
}

// Best sellers of 30,000 products, one page of 20 MB: the grid shows, scrolls
// to its end and back within the step limit, in memory that a screenful
// bounds (the sanitizers' own bookkeeping allowed for).
TEST_F(GridProgramTest, ThirtyThousandBestSellersOpenAndScrollInAScreenfulsMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr double kBudgetMB = 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    constexpr double kBudgetMB = 1024;
#else
    constexpr double kBudgetMB = 300;
#endif
#else
    constexpr double kBudgetMB = 300;
#endif
    auto& config = platform::Configuration::shared();
    config.set("environments.PROD.api", platform::Value(sampleServer().apiBase() + "/test/many/30000"));
    double peakMB = 0;
    runStepsMeasured("open kvtapp://shop/bestsellers\nwait (30000 Products)\nscroll\nscroll up\nquit\n", peakMB);
    EXPECT_EQ(WEXITSTATUS(status_), 0) << out_;
    EXPECT_EQ(out_.find("\n! "), std::string::npos) << out_;
    EXPECT_GT(peakMB, 0) << "the peak was measured";
    EXPECT_LT(peakMB, kBudgetMB) << out_.substr(out_.size() > 3000 ? out_.size() - 3000 : 0);

    std::string opened = after("wait (30000 Products)");
    EXPECT_NE(opened.find("cell \"\xE2\x99\xA1 | Signature Satin Sweater No. 1 |"), std::string::npos) << opened;
    EXPECT_NE(opened.find(" more cells out of sight below)"), std::string::npos) << opened;
    std::string end = after("scroll");
    EXPECT_NE(end.find(" No. 30000 |"), std::string::npos) << end;
    EXPECT_NE(end.find(" more cells out of sight above)"), std::string::npos) << end;
    EXPECT_NE(after("scroll up").find(" No. 1 |"), std::string::npos) << after("scroll up");
    // The scrolls make a screenful of cells each: neither waits out the step limit.
    for (const char* step : {"\n== scroll ==\n", "\n== scroll up ==\n"}) {
        const auto at = out_.find(step);
        ASSERT_NE(at, std::string::npos) << step;
        const auto lineStart = out_.rfind('\n', at - 1) + 1;
        const std::string lineBefore = out_.substr(lineStart, at - lineStart);
        EXPECT_NE(lineBefore.rfind("(the step limit", 0), 0u) << lineBefore;
    }
}

} // namespace
