// Shows that reading a server configuration takes time linear in its number
// of file entries: 10,000 and 100,000 entries are read in the same process,
// and the program fails when the larger takes grossly more than ten times as
// long (one fresh array per entry would take about a hundred times as long).

#include "net/update_files.h"

#include <benchmark/benchmark.h>

#include "support/benchmark_ratio.h"

#include <sstream>
#include <string>

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 10 * kSmall;
constexpr double kLimit = 20.0;

std::string configuration(int entries) {
    std::ostringstream out;
    out << "OK\nnews\n1.0 first\n1.1 second\n-5\nFILES\n";
    for (int i = 0; i < entries; ++i)
        out << "1.1 http://127.0.0.1/zephyr/files/file" << i << ".bsp maps\\file" << i << ".bsp\n";
    out << "-5 end end\n";
    return out.str();
}

void BM_ReadServerConfig(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const std::string text = configuration(entries);
    for (auto _ : state) {
        std::istringstream in(text);
        readServerHeader(in);
        CheckedVector<VersionEntry> versions(0);
        readVersionList(in, versions);
        skipSeparator(in);
        CheckedVector<FileEntry> files(0);
        const bool complete = readFileList(in, 1.0, files);
        if (!complete || files.size() != entries) state.SkipWithError("configuration not read completely");
        benchmark::DoNotOptimize(files[0].url.c_str());
    }
    state.SetItemsProcessed(state.iterations() * entries);
}

BENCHMARK(BM_ReadServerConfig)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const auto times = testsupport::runBenchmarks(argc, argv);
    return testsupport::withinLinearLimit(times, "BM_ReadServerConfig", kSmall, kLarge, kLimit) ? 0 : 1;
}
