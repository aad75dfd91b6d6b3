// Shows that the word and line readers take time linear in what they read:
// each reader runs on N and on 10 N characters in the same process, and the
// program fails when the 10 N run takes grossly more than ten times as long
// (a quadratic reader would take about a hundred times as long).

#include "core/text_string.h"

#include <benchmark/benchmark.h>

#include "support/benchmark_ratio.h"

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

}  // namespace

int main(int argc, char** argv) {
    const auto times = testsupport::runBenchmarks(argc, argv);
    bool ok = testsupport::withinLinearLimit(times, "BM_WordReader", kSmall, kLarge, kLimit);
    ok = testsupport::withinLinearLimit(times, "BM_LineReader", kSmall, kLarge, kLimit) && ok;
    return ok ? 0 : 1;
}
