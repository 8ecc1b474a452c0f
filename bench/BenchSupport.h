#pragma once

// Shared by the benchmarks: input files, and a reporter that ends the run with
// the throughput of each reader and its ratio to each peer on the same input.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <climits>
#include <cstdint>
#include <functional>
#include <regex>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "Foundation/HeapSettings.h"

namespace kvtbench {

// KVT_BENCH_DATA, else the shared folder beside the checkout.
inline std::filesystem::path dataDir() {
    if (const char* dir = std::getenv("KVT_BENCH_DATA")) return dir;
    return std::filesystem::path(KVT_SOURCE_DIR) / ".." / "shared" / "bench-data";
}

// Inputs are read, and built, in one allocation each: freed growing buffers
// would leave large free chunks in the heap that every sample's process
// inherits, and a reader's large blocks would come from them instead of from
// the system as they do in the app.
inline std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return std::nullopt;
    return text;
}

// Prints one line of the final table of bench/run.sh.
inline void tableLine(const std::string& bench, const std::string& input, const std::string& ours,
                      const std::string& peer, double ratio) {
    std::printf("= %-10s | %-22s | %-14s vs %-18s | %6.2fx\n", bench.c_str(), input.c_str(), ours.c_str(),
                peer.c_str(), ratio);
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
        for (const auto& [input, readers] : mbPerSecond_) {
            auto mine = readers.find(ours_);
            if (mine == readers.end()) continue;
            for (const auto& [reader, mbs] : readers)
                if (reader != ours_) tableLine(ours_, input, ours_, reader, mine->second / mbs);
        }
        std::fflush(stdout);
    }

private:
    std::string ours_;
    std::map<std::string, std::map<std::string, double>> mbPerSecond_;
    std::set<std::string> medians_;
};

inline int runWithRatios(int argc, char** argv, const std::string& ours) {
    applyAppHeapSettings();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(ours);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// ---- side-by-side comparisons, each sample in its own process -------------
//
// Every sample of every reader runs in a child forked from the same parent,
// so each starts from the same heap and one reader's page faults never land
// on another. Rounds interleave the readers (load on the machine hits all of
// them alike) and the medians of the rounds are compared. Ratios compare CPU
// time (the kernel's time for page faults included), which a loaded machine
// disturbs far less than wall time.

// The allocator settings a sample runs under: the app's own (the default),
// glibc's untouched defaults, or a heap pinned so that nothing freed is
// returned to the system.
enum class Heap { App, GlibcDefault, Pinned };

// A field of /proc/self/status, in MB.
inline double statusMB(const char* field) {
    double kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, n) == 0) kb = std::atof(line + n);
        std::fclose(f);
    }
    return kb / 1e3;
}

// What `measure()` returns when run in a child process of its own, so that
// one case's heap and peak memory start fresh; a default value when the
// child fails. The result must be plain bytes.
template <class Result, class Measure>
Result inFreshChild(Measure measure) {
    static_assert(std::is_trivially_copyable_v<Result>);
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Result r = measure();
        ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == sizeof r ? 0 : 1);
    }
    close(fds[1]);
    Result r;
    if (pid < 0 || read(fds[0], &r, sizeof r) != sizeof r) r = Result{};
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return r;
}

// Inputs named "<name>-x<N>" are N copies of "<name>": their per-byte time is
// compared with "<name>" read under glibc's defaults.
inline std::string baseInput(const std::string& input) {
    static const std::regex copies("-x[0-9]+$");
    return std::regex_replace(input, copies, "");
}

// N copies of a JSON text as the items of one array.
inline std::string jsonCopies(const std::string& text, int copies) {
    std::string out;
    out.reserve((text.size() + 1) * static_cast<std::size_t>(copies) + 2);
    out += '[';
    for (int i = 0; i < copies; ++i) {
        if (i) out += ',';
        out += text;
    }
    out += ']';
    return out;
}

struct Sample {
    double nsPerIteration = 0;
    double cpuNsPerIteration = 0;
    double faultsPerIteration = 0;
    double peakMB = 0;  // resident memory the sample added at its peak
    std::uint64_t work = 0;  // what one iteration touched; equal across readers
    bool ok = false;
};

class Comparison {
public:
    // One iteration of a reader's whole work; returns the work done (0 on failure).
    using Once = std::function<std::uint64_t()>;

    Comparison(std::string bench, std::string ours) : bench_(std::move(bench)), ours_(std::move(ours)) {}

    void add(const std::string& reader, const std::string& input, std::size_t bytes, Once once,
             Heap heap = Heap::App) {
        cases_.push_back(Case{reader, input, bytes, std::move(once), heap});
    }

    // Arguments: --benchmark_repetitions=N (rounds), --benchmark_filter=REGEX
    // (on "reader/input", the reader labelled with its heap when that is not
    // the app's), --benchmark_min_time=SECONDS (per sample), and
    // --only=reader/input --iterations=N to run one case in this process
    // (for callgrind).
    int run(int argc, char** argv) {
        int rounds = 15;
        if (const char* r = std::getenv("KVT_BENCH_REPETITIONS")) rounds = std::max(1, std::atoi(r));
        double minTime = 0.05;
        std::string filter = ".", only;
        long iterations = 20;
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            auto value = [&](const char* flag) -> std::optional<std::string> {
                std::string prefix = std::string(flag) + "=";
                if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
                return std::nullopt;
            };
            if (auto v = value("--benchmark_repetitions")) rounds = std::max(1, std::atoi(v->c_str()));
            else if (auto v = value("--benchmark_filter")) filter = *v;
            else if (auto v = value("--benchmark_min_time")) minTime = std::atof(v->c_str());
            else if (auto v = value("--only")) only = *v;
            else if (auto v = value("--iterations")) iterations = std::max(0L, std::atol(v->c_str()));
        }
        if (!only.empty()) return runOne(only, iterations);
        std::regex pattern(filter);
        std::vector<const Case*> chosen;
        for (const auto& c : cases_)
            if (std::regex_search(label(c) + "/" + c.input, pattern)) chosen.push_back(&c);
        std::map<const Case*, std::vector<Sample>> samples;
        for (int round = 0; round < rounds; ++round)
            for (const Case* c : chosen) samples[c].push_back(sampleInChild(*c, minTime));
        return report(chosen, samples);
    }

private:
    struct Case {
        std::string reader, input;
        std::size_t bytes;
        Once once;
        Heap heap;
    };

    static double now() {
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static double cpuNow() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
    }
    static long minorFaults() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }
    // Starts the count of the peak resident memory afresh.
    static void resetPeak() {
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
    }

    static void useHeap(Heap heap) {
        switch (heap) {
        case Heap::App: applyAppHeapSettings(); break;
        case Heap::GlibcDefault: break;
        case Heap::Pinned:
            // Nothing freed goes back to the system: blocks come from the heap
            // up to the largest that glibc allows.
            mallopt(M_MMAP_THRESHOLD, 32 << 20);
            mallopt(M_TRIM_THRESHOLD, INT_MAX);
            break;
        }
    }

    static Sample measure(const Case& c, double minTime) {
        Sample s;
        resetPeak();
        const double resident = statusMB("VmRSS:");
        // Warm the heap and the caches the same way for every reader.
        double start = now();
        for (int i = 0; i < 2 || now() - start < minTime * 2e8; ++i)
            if (!(s.work = c.once())) return s;
        long faults = minorFaults();
        long n = 0;
        start = now();
        const double cpuStart = cpuNow();
        double elapsed = 0;
        do {
            benchmarkDoNotOptimizeWork(c.once());
            ++n;
            elapsed = now() - start;
        } while (n < 3 || elapsed < minTime * 1e9);
        s.nsPerIteration = elapsed / n;
        s.cpuNsPerIteration = (cpuNow() - cpuStart) / n;
        s.faultsPerIteration = double(minorFaults() - faults) / n;
        s.peakMB = std::max(0.0, statusMB("VmHWM:") - resident);
        s.ok = true;
        return s;
    }
    static void benchmarkDoNotOptimizeWork(std::uint64_t work) { benchmark::DoNotOptimize(work); }

    static Sample sampleInChild(const Case& c, double minTime) {
        return inFreshChild<Sample>([&] {
            useHeap(c.heap);
            return measure(c, minTime);
        });
    }

    int runOne(const std::string& name, long iterations) {
        for (const auto& c : cases_) {
            if (label(c) + "/" + c.input != name) continue;
            useHeap(c.heap);
            std::uint64_t work = 0;
            for (long i = 0; i < iterations; ++i) work += c.once();
            std::printf("%s: %ld iterations, work %llu\n", name.c_str(), iterations,
                        static_cast<unsigned long long>(work));
            return work || !iterations ? 0 : 1;
        }
        std::printf("no case %s\n", name.c_str());
        return 1;
    }

    // The reader's name, and the heap when it is not the app's.
    static std::string label(const Case& c) {
        switch (c.heap) {
        case Heap::App: return c.reader;
        case Heap::GlibcDefault: return c.reader + "@glibc-default";
        case Heap::Pinned: return c.reader + "@pinned";
        }
        return c.reader;
    }

    int report(const std::vector<const Case*>& chosen, std::map<const Case*, std::vector<Sample>>& samples) {
        int status = 0;
        std::vector<std::string> inputs;
        for (const Case* c : chosen)
            if (std::find(inputs.begin(), inputs.end(), c->input) == inputs.end()) inputs.push_back(c->input);
        struct Ratio {
            std::string input, peer;
            double ratio;
        };
        std::vector<Ratio> ratios;
        // Our CPU time per byte under the app's heap, and under glibc's defaults.
        std::map<std::string, double> perByte, perByteDefault;
        for (const auto& input : inputs) {
            std::printf("\n%s (%zu bytes): medians of the samples, each in its own process\n", input.c_str(),
                        caseBytes(chosen, input));
            std::printf("  %-30s %9s %9s %9s %11s %8s %8s\n", "reader", "ms", "cpu ms", "MB/s", "faults/iter",
                        "peak MB", "ratio");
            double mine = 0;
            std::uint64_t ourWork = 0;
            for (const Case* c : chosen)
                if (c->input == input && c->reader == ours_ && c->heap == Heap::App && allOk(samples[c])) {
                    mine = medianOf(samples[c], &Sample::cpuNsPerIteration);
                    ourWork = samples[c][0].work;
                }
            for (const Case* c : chosen) {
                if (c->input != input) continue;
                const auto& s = samples[c];
                if (!allOk(s)) {
                    std::printf("  %-30s failed\n", label(*c).c_str());
                    status = 1;
                    continue;
                }
                if (ourWork && s[0].work != ourWork) {
                    std::printf("  %-30s did other work than %s (%llu against %llu)\n", label(*c).c_str(),
                                ours_.c_str(), static_cast<unsigned long long>(s[0].work),
                                static_cast<unsigned long long>(ourWork));
                    status = 1;
                    continue;
                }
                double ns = medianOf(s, &Sample::nsPerIteration);
                double cpu = medianOf(s, &Sample::cpuNsPerIteration);
                char ratio[32] = "";
                if (c->reader != ours_ && c->heap == Heap::App && mine > 0) {
                    ratios.push_back(Ratio{input, c->reader, cpu / mine});
                    std::snprintf(ratio, sizeof ratio, "%.2fx", cpu / mine);
                }
                if (c->reader == ours_ && c->heap == Heap::App) perByte[input] = cpu / double(c->bytes);
                if (c->reader == ours_ && c->heap == Heap::GlibcDefault) perByteDefault[input] = cpu / double(c->bytes);
                std::printf("  %-30s %9.3f %9.3f %9.1f %11.1f %8.1f %8s\n", label(*c).c_str(), ns / 1e6, cpu / 1e6,
                            c->bytes / ns * 1e3, medianOf(s, &Sample::faultsPerIteration),
                            medianOf(s, &Sample::peakMB), ratio);
            }
        }
        std::printf("\nRatio of %s to each peer, by CPU time under the app's heap (above 1: %s is faster)\n",
                    ours_.c_str(), ours_.c_str());
        for (const auto& r : ratios) tableLine(bench_, r.input, ours_, r.peer, r.ratio);
        std::printf("\n%s's CPU time per byte under the app's heap, against the single input under glibc's "
                    "defaults (1.00: as fast; above 1: slower)\n", ours_.c_str());
        for (const auto& input : inputs) {
            auto mine = perByte.find(input);
            auto base = perByteDefault.find(baseInput(input));
            if (mine == perByte.end() || base == perByteDefault.end()) continue;
            std::printf("= %-10s | %-22s | per-byte time against %s under glibc defaults | %6.2fx\n",
                        (bench_ + "-size").c_str(), input.c_str(), base->first.c_str(), mine->second / base->second);
        }
        std::fflush(stdout);
        return status;
    }

    static bool allOk(const std::vector<Sample>& samples) {
        return !samples.empty() && std::all_of(samples.begin(), samples.end(), [](const Sample& s) { return s.ok; });
    }
    static double medianOf(const std::vector<Sample>& samples, double Sample::*field) {
        std::vector<double> v;
        for (const auto& s : samples) v.push_back(s.*field);
        std::sort(v.begin(), v.end());
        std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    static std::size_t caseBytes(const std::vector<const Case*>& chosen, const std::string& input) {
        for (const Case* c : chosen)
            if (c->input == input) return c->bytes;
        return 0;
    }

    std::string bench_, ours_;
    std::vector<Case> cases_;
};

} // namespace kvtbench
