// A next page of 36 products arriving at a grid that already shows 72: from
// the answer's bytes to the 108 cells laid out. The peer is nlohmann::json
// reading the same bytes into its own tree (no model, no cells), measured in
// the same run; the ratio says how many such reads the whole append costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "../tools/sample-server/src/SampleServer/Catalogue.h"
#include "BenchSupport.h"
#include "Foundation/URLConnection.h"
#include "Model/KVTPageLayout.h"
#include "Model/KVTProductGrid.h"
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewController.h"

namespace {

using sampleserver::catalogue::Catalogue;

// The catalogue's cards without their image links: image downloads run on
// their own queue after the cells are laid out and are not part of this.
platform::Bytes served(nlohmann::json body) {
    auto strip = [](nlohmann::json& products) {
        for (auto& p : products) p.erase("ImageLink");
    };
    if (body.contains("Products") && body["Products"].contains("Products")) strip(body["Products"]["Products"]);
    if (body.contains("Layout"))
        for (auto& cell : body["Layout"]["Cells"])
            if (cell["Widget"].contains("Products")) strip(cell["Widget"]["Products"]);
    std::string text = body.dump();
    for (const char* key : {"{apiBase}", "{imagesBase}"})
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, std::string(key).size(), "https://www.kvt.test:8443");
    return platform::Bytes(text.begin(), text.end());
}

const platform::Bytes& firstPages() {
    // 72 products already on screen; no further page asked for while measuring.
    static const auto bytes = [] {
        auto page = *Catalogue::shared().pageLayout("bestsellers", 0, 72, "default_Sort", false, "");
        for (auto& cell : page["Layout"]["Cells"])
            if (cell["Widget"].contains("NextTake")) cell["Widget"]["NextTake"] = 0;
        return served(page);
    }();
    return bytes;
}

const platform::Bytes& nextPage() {
    static const auto bytes = served(*Catalogue::shared().productList("bestsellers", 72, 36, "default_Sort"));
    return bytes;
}

double g_ours = 0, g_peer = 0;

void BM_GridAppend36To72(benchmark::State& state) {
    auto page = KVTPageLayout::modelObjectWithDictionary(URLConnection::getDictionary(firstPages()));
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = ProductCollectionViewController::initWithModel(page, false, "", false);
        grid->loadViewIfNeeded();
        state.ResumeTiming();
        auto answer = KVTProductGrid::modelObjectWithDictionary(URLConnection::getDictionary(nextPage()));
        grid->reloadForMoreData(answer, true);
        if (grid->productCollectionView()->numberOfItems(0) != 100) {
            state.SkipWithError("unexpected number of cells");
            break;
        }
        benchmark::DoNotOptimize(grid->productCollectionView()->frameForItem({0, 99}));
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * nextPage().size()));
}
BENCHMARK(BM_GridAppend36To72)->Unit(benchmark::kMicrosecond);

void BM_PeerJsonRead(benchmark::State& state) {
    const auto& bytes = nextPage();
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PeerJsonRead)->Unit(benchmark::kMicrosecond);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            // With repetitions, the median speaks for each.
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
            double perIteration = run.GetAdjustedRealTime(); // in the run's unit (microseconds)
            if (run.benchmark_name().find("GridAppend") != std::string::npos) g_ours = perIteration;
            else if (run.benchmark_name().find("PeerJsonRead") != std::string::npos) g_peer = perIteration;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (g_ours > 0 && g_peer > 0)
            std::printf("\nappend 36 to 72, bytes to laid-out cells: %.1f us (goal: below 1000 us); "
                        "nlohmann::json read of the same answer: %.1f us; ratio %.2f\n",
                        g_ours, g_peer, g_ours / g_peer);
        if (g_ours > 0 && g_peer > 0) kvtbench::tableLine("grid", "append-36-to-72", "GridAppend", "nlohmann-read", g_peer / g_ours);
    }
};

} // namespace

int main(int argc, char** argv) {
    applyAppHeapSettings();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
