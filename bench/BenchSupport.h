#pragma once

// Shared by the benchmarks: input files, and a reporter that ends the run with
// the throughput of each reader and its ratio to each peer on the same input.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kvtbench {

// KVT_BENCH_DATA, else the shared folder beside the checkout.
inline std::filesystem::path dataDir() {
    if (const char* dir = std::getenv("KVT_BENCH_DATA")) return dir;
    return std::filesystem::path(KVT_SOURCE_DIR) / ".." / "shared" / "bench-data";
}

inline std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Benchmarks are named "<reader>/<input>"; the first reader is ours.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string ours) : ours_(std::move(ours)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            // With repetitions, the median speaks for the reader.
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            std::string name = run.benchmark_name();
            auto slash = name.find('/');
            if (slash == std::string::npos) continue;
            std::string input = name.substr(slash + 1);
            if (auto extra = input.find('/'); extra != std::string::npos) input.resize(extra);
            std::string reader = name.substr(0, slash);
            if (median) {
                if (auto cut = input.rfind("_median"); cut != std::string::npos) input.resize(cut);
                medians_.insert(input + "/" + reader);
            } else if (medians_.count(input + "/" + reader)) {
                continue;
            }
            mbPerSecond_[input][reader] = it->second.value / 1e6;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nThroughput (MB/s) and ratio of %s to each peer (above 1.0: %s is faster)\n", ours_.c_str(),
                    ours_.c_str());
        for (const auto& [input, readers] : mbPerSecond_) {
            auto mine = readers.find(ours_);
            if (mine == readers.end()) continue;
            std::printf("  %-24s %s %8.1f MB/s\n", input.c_str(), ours_.c_str(), mine->second);
            for (const auto& [reader, mbs] : readers) {
                if (reader == ours_) continue;
                std::printf("  %-24s %s %8.1f MB/s   ratio %.2f\n", "", reader.c_str(), mbs, mine->second / mbs);
            }
        }
        std::fflush(stdout);
    }

private:
    std::string ours_;
    std::map<std::string, std::map<std::string, double>> mbPerSecond_;
    std::set<std::string> medians_;
};

inline int runWithRatios(int argc, char** argv, const std::string& ours) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(ours);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace kvtbench
