// The home page from answer bytes to laid-out widget cells: the GET client's
// read, the page model, both orientations of the first-fit grid and the match
// of every frame to its cell. The peer reads the same bytes into an
// nlohmann::json tree only, so the ratio tells what the whole road costs
// against a bare parse.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "../tools/sample-server/src/SampleServer/Catalogue.h"
#include "BenchSupport.h"
#include "Browse/WaterfallLayout.h"
#include "Foundation/URLConnection.h"
#include "Model/KVTModels.h"

namespace {

using sampleserver::catalogue::Catalogue;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

const platform::Bytes& homeBytes() {
    static const platform::Bytes bytes = [] {
        std::string text = Catalogue::shared().pageLayout("Home", 0, 36, "default_Sort", false, "")->dump();
        text = replaceAll(text, "{apiBase}", "https://www.kvt.test:8443");
        text = replaceAll(text, "{imagesBase}", "https://images1.kvt.test:8443");
        return platform::Bytes(text.begin(), text.end());
    }();
    return bytes;
}

void laidOutCells(benchmark::State& state) {
    const auto& bytes = homeBytes();
    for (auto _ : state) {
        auto page = KVTPageLayout::modelObjectWithDictionary(URLConnection::getDictionary(bytes));
        std::vector<platform::Size> sizes;
        for (const auto& cell : page->layout->cells) sizes.push_back({cell->width, cell->height});
        WaterfallLayout layout(sizes, static_cast<long>(page->layout->gridWidth), true);
        std::size_t matched = 0;
        for (bool portrait : {true, false}) {
            layout.getFrameList(portrait);
            for (std::size_t owner : layout.frameOwners()) matched += page->layout->cells[owner]->widget != nullptr;
        }
        benchmark::DoNotOptimize(matched);
        if (matched != 2 * sizes.size()) {
            state.SkipWithError("a cell was not laid out");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void nlohmannParse(benchmark::State& state) {
    const auto& bytes = homeBytes();
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("HomeToCells/home", laidOutCells)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("nlohmann/home", nlohmannParse)->Unit(benchmark::kMicrosecond);
    return kvtbench::runWithRatios(argc, argv, "HomeToCells");
}
