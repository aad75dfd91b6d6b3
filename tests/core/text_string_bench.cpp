// Shows that the word and line readers take time linear in what they read:
// each reader runs on N and on 10 N characters in the same process, and the
// program fails when the 10 N run takes grossly more than ten times as long
// (a quadratic reader would take about a hundred times as long).

#include "core/text_string.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr int kSmall = 20000;
constexpr int kLarge = 10 * kSmall;
constexpr double kLimit = 30.0;

// One long word followed by a blank, so the reader appends character by character.
void BM_WordReader(benchmark::State& state) {
    const std::string input = std::string(static_cast<std::size_t>(state.range(0)), 'w') + " ";
    for (auto _ : state) {
        std::istringstream in(input);
        TextString word;
        in >> word;
        benchmark::DoNotOptimize(word.c_str());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// One long line.
void BM_LineReader(benchmark::State& state) {
    const std::string input = std::string(static_cast<std::size_t>(state.range(0)), 'l') + "\n";
    for (auto _ : state) {
        std::istringstream in(input);
        TextString line;
        getline(in, line);
        benchmark::DoNotOptimize(line.c_str());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_WordReader)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineReader)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps the time per iteration of every run by name.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool ok = true;
    for (const char* name : {"BM_WordReader", "BM_LineReader"}) {
        const std::string prefix = std::string(name) + "/";
        const auto small = reporter.times.find(prefix + std::to_string(kSmall));
        const auto large = reporter.times.find(prefix + std::to_string(kLarge));
        if (small == reporter.times.end() || large == reporter.times.end()) continue;  // filtered out
        const double ratio = large->second / small->second;
        std::printf("%s: %d characters take %.1f times as long as %d (linear: about 10, limit %.0f)\n",
                    name, kLarge, ratio, kSmall, kLimit);
        if (ratio > kLimit) ok = false;
    }
    return ok ? 0 : 1;
}
