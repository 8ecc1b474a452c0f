// Our string-scalar JSON reader against RapidJSON's DOM and nlohmann::json,
// parsing (and freeing) the same bytes.

#include <rapidjson/document.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "BenchSupport.h"
#include "Foundation/KVTJSON.h"

namespace {

void kvtReader(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        platform::Value tree = KVTJSONValue(*text);
        if (tree.isNil()) {
            state.SkipWithError("our reader refused the input");
            break;
        }
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

void rapidJson(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text->data(), text->size());
        if (document.HasParseError()) {
            state.SkipWithError("RapidJSON refused the input");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

void nlohmannJson(benchmark::State& state, const std::string* text) {
    for (auto _ : state) {
        auto document = nlohmann::json::parse(*text, nullptr, false);
        if (document.is_discarded()) {
            state.SkipWithError("nlohmann::json refused the input");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::unique_ptr<std::string>> inputs;
    for (const char* file : {"twitter.json", "citm_catalog.json"}) {
        auto path = kvtbench::dataDir() / file;
        auto text = kvtbench::readFile(path);
        if (!text) {
            std::printf("%s not found: its benchmarks are skipped\n", path.string().c_str());
            continue;
        }
        inputs.push_back(std::make_unique<std::string>(std::move(*text)));
        const std::string* input = inputs.back().get();
        benchmark::RegisterBenchmark(("KVTJSONValue/" + std::string(file)).c_str(), kvtReader, input);
        benchmark::RegisterBenchmark(("RapidJSON/" + std::string(file)).c_str(), rapidJson, input);
        benchmark::RegisterBenchmark(("nlohmann/" + std::string(file)).c_str(), nlohmannJson, input);
    }
    if (inputs.empty()) {
        std::printf("no input files in %s (set KVT_BENCH_DATA): nothing to measure\n", kvtbench::dataDir().string().c_str());
        return 0;
    }
    return kvtbench::runWithRatios(argc, argv, "KVTJSONValue");
}
