#pragma once

// Linearity checks for Google Benchmark programs: the same benchmark runs on a
// small and a ten times larger input in one process, and the program fails
// when the larger takes grossly more than ten times as long. CPU time is
// compared, since the machine may be shared and that distorts wall-clock time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Prints as usual and keeps the CPU time per iteration of every run by name.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

inline std::map<std::string, double> runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.times;
}

// Prints the ratio of the runs "<name>/<large>" and "<name>/<small>"; false when
// either run is missing or the ratio is above `limit`.
inline bool withinLinearLimit(const std::map<std::string, double>& times, const std::string& name,
                              int small, int large, double limit) {
    const auto s = times.find(name + "/" + std::to_string(small));
    const auto l = times.find(name + "/" + std::to_string(large));
    if (s == times.end() || l == times.end()) {
        std::printf("%s: a run failed or was filtered out\n", name.c_str());
        return false;
    }
    const double ratio = l->second / s->second;
    std::printf("%s: %d takes %.1f times as long as %d (linear: about %d, limit %.0f)\n", name.c_str(),
                large, ratio, small, large / small, limit);
    return ratio <= limit;
}

}  // namespace testsupport
