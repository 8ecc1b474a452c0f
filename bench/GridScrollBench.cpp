// A grid of 100, 1,000, 10,000 and 30,000 products laid out and scrolled to
// its end and back to its top, as a shopper's "scroll" and "scroll up" do:
// only the cells around what is in sight are made, so once the screen is full
// the time and the memory stay flat. The peer is the grid of 100 products,
// measured in the same run; the ratios say how much more a longer grid costs
// (1.00: nothing more). A reference grid as tall as its content, where every
// item is in sight and so every cell is made (as the grid once did), shows
// what that would cost at 1,000 products.
//
// Each size runs in processes of its own, rounds interleaved; the products'
// model is built before measuring (its size grows with the grid whatever the
// screen does), without image links (downloads run apart from the layout).
// Memory is read two ways: the resident peak the first look adds (a heap
// that built the model may have room for the grid already), and the heap the
// grid holds once scrolled to its end (its cells, and its list of products
// and their frames, which do grow with the grid).
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../tools/sample-server/src/SampleServer/Catalogue.h"
#include "BenchSupport.h"
#include "Foundation/URLConnection.h"
#include "Model/KVTPageLayout.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/View.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"

namespace {

using sampleserver::catalogue::Catalogue;

// The best sellers' grid with `count` products on one page, as the sample
// server's many-products route answers it, without image links.
std::shared_ptr<KVTPageLayout> gridOf(long count) {
    auto page = *Catalogue::shared().pageLayout("bestsellers", 0, 100, "default_Sort", false, "");
    for (auto& cell : page["Layout"]["Cells"]) {
        auto& widget = cell["Widget"];
        if (!widget.contains("Products")) continue;
        const nlohmann::json best = widget["Products"];
        nlohmann::json products = nlohmann::json::array();
        for (long i = 0; i < count; ++i) {
            nlohmann::json card = best[static_cast<std::size_t>(i) % best.size()];
            card.erase("ImageLink");
            card["TopLine"] = card.value("TopLine", "") + " No. " + std::to_string(i + 1);
            products.push_back(std::move(card));
        }
        widget["Products"] = std::move(products);
        widget["TotalProductCount"] = count;
        widget["NextTake"] = 0;
    }
    // The server's placeholders filled in, in one pass.
    const std::string text = page.dump(), base = "https://www.kvt.test:8443";
    platform::Bytes bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char* key = text.compare(at, 9, "{apiBase}") == 0 ? "{apiBase}"
                        : text.compare(at, 12, "{imagesBase}") == 0 ? "{imagesBase}" : nullptr;
        if (key) {
            bytes.insert(bytes.end(), base.begin(), base.end());
            at += std::strlen(key);
        } else {
            bytes.push_back(static_cast<std::uint8_t>(text[at++]));
        }
    }
    return KVTPageLayout::modelObjectWithDictionary(URLConnection::getDictionary(bytes));
}

struct Sample {
    double cpuUsPerIteration = 0;
    double peakMB = 0;    // resident memory the grid added at its peak
    double heldKB = 0;    // heap the grid holds, scrolled to its end
    long views = 0;       // views alive with the grid on screen, scrolled to its end
    bool ok = false;
};

// Bytes the heap has given out and not had back.
double heapInUse() {
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double cpuUs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// One shopper's look: the grid opens, scrolls to its end and back. With
// `everyCell` the grid is as tall as its content: every item is in sight.
long openAndScroll(const std::shared_ptr<KVTPageLayout>& page, bool everyCell, long* viewsAtEnd, double* heldKB = nullptr) {
    const double heapBefore = heapInUse();
    auto grid = ProductCollectionViewController::initWithModel(page, false, "", false);
    grid->loadViewIfNeeded();
    auto cv = grid->productCollectionView();
    if (everyCell) {
        platform::Rect f = cv->frame();
        cv->setFrame({f.x, f.y, f.width, std::max(f.height, cv->contentSize().height)});
        cv->layoutIfNeeded();
    }
    const double end = std::max(0.0, cv->contentSize().height - cv->bounds().height);
    cv->simulateScroll({0, end});
    if (viewsAtEnd) *viewsAtEnd = platform::View::liveCount();
    if (heldKB) *heldKB = (heapInUse() - heapBefore) / 1024;
    const long seen = static_cast<long>(cv->visibleCells().size());
    cv->simulateScroll({0, 0});
    platform::RunLoop::main().runUntilIdle();
    return seen;
}

Sample measure(long count, bool everyCell, int iterations) {
    Sample s;
    auto page = gridOf(count);
    if (!page || page->getProducts().size() != static_cast<std::size_t>(count)) return s;
    // Memory: the peak of the first look, from a heap that has not held a grid yet.
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    const double resident = kvtbench::statusMB("VmRSS:");
    if (openAndScroll(page, everyCell, &s.views, &s.heldKB) <= 0) return s;
    s.peakMB = std::max(0.0, kvtbench::statusMB("VmHWM:") - resident);
    // Time: the looks after it, caches warm.
    const double start = cpuUs();
    for (int i = 0; i < iterations; ++i)
        if (openAndScroll(page, everyCell, nullptr) <= 0) return s;
    s.cpuUsPerIteration = (cpuUs() - start) / iterations;
    s.ok = true;
    return s;
}

Sample inChild(long count, bool everyCell, int iterations) {
    return kvtbench::inFreshChild<Sample>([&] {
        applyAppHeapSettings();
        return measure(count, everyCell, iterations);
    });
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Case {
    std::string name;
    long count;
    bool everyCell;
    int iterations;
};

} // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    if (const char* r = std::getenv("KVT_BENCH_REPETITIONS")) rounds = std::max(1, std::atoi(r));
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--benchmark_repetitions=", 0) == 0) rounds = std::max(1, std::atoi(a.c_str() + 24));
        else if (a.rfind("--benchmark_filter=", 0) == 0) filter = a.substr(19);
    }
    const std::vector<Case> cases = {{"grid-100", 100, false, 20},
                                     {"grid-1000", 1000, false, 20},
                                     {"grid-10000", 10000, false, 10},
                                     {"grid-30000", 30000, false, 5},
                                     {"every-cell-1000", 1000, true, 2}};
    std::map<std::string, std::vector<Sample>> samples;
    for (int round = 0; round < rounds; ++round)
        for (const auto& c : cases)
            if (filter.empty() || c.name.find(filter) != std::string::npos || c.name == "grid-100")
                samples[c.name].push_back(inChild(c.count, c.everyCell, c.iterations));

    auto stat = [&](const std::string& name, auto field) {
        std::vector<double> v;
        for (const auto& s : samples[name])
            if (s.ok) v.push_back(field(s));
        return median(v);
    };
    auto cpu = [](const Sample& s) { return s.cpuUsPerIteration; };
    auto peak = [](const Sample& s) { return s.peakMB; };
    auto views = [](const Sample& s) { return static_cast<double>(s.views); };
    auto held = [](const Sample& s) { return s.heldKB; };
    const double peerCpu = stat("grid-100", cpu), peerHeld = stat("grid-100", held);
    std::printf("grid opened, scrolled to its end and back: medians of %d rounds, each sample in its own process\n",
                rounds);
    std::printf("%-16s %12s %10s %10s %12s %12s %12s\n", "case", "cpu us/open", "peak MB", "held KB", "live views",
                "cpu vs 100", "held vs 100");
    int status = 0;
    for (const auto& c : cases) {
        if (samples[c.name].empty()) continue;
        const double t = stat(c.name, cpu), p = stat(c.name, peak), h = stat(c.name, held), n = stat(c.name, views);
        if (t <= 0) {
            std::printf("%-16s failed\n", c.name.c_str());
            status = 1;
            continue;
        }
        std::printf("%-16s %12.0f %10.1f %10.0f %12.0f %11.2fx %11.2fx\n", c.name.c_str(), t, p, h, n, t / peerCpu,
                    peerHeld > 0 ? h / peerHeld : 0.0);
    }
    // Above 1: the longer grid costs no more than the grid of 100.
    for (const auto& c : cases)
        if (c.name != "grid-100" && stat(c.name, cpu) > 0)
            kvtbench::tableLine("gridscroll", c.name, c.name, "grid-100", peerCpu / stat(c.name, cpu));
    return status;
}
