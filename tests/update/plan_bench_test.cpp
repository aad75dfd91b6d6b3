// Planning marks later entries for a path already taken; it must stay linear
// in the number of entries.

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "update/plan.h"

namespace {

// CPU time of this thread: other processes on a busy machine don't count.
double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// n entries of which every fifth repeats an earlier path.
void fill(CheckedVector<FileEntry>& files) {
    for (int i = 0; i < files.size(); ++i) {
        const int id = i % 5 == 4 ? i / 2 : i;
        files[i].localPath =
            ("maps\\sub" + std::to_string(id % 97) + "\\file" + std::to_string(id) + ".bsp").c_str();
    }
}

struct Timing {
    double plan = 1e9;
    double join = 1e9;  // the same entries only joined to the folder: the memory traffic alone
};

// The best of five rounds, to keep the machine's noise out.
Timing measure(int n) {
    const TextString folder("C:\\games\\zephyr\\");
    Timing best;
    for (int round = 0; round < 5; ++round) {
        CheckedVector<FileEntry> files(n);
        fill(files);
        double start = cpuSeconds();
        planDownloads(files, folder);
        best.plan = std::min(best.plan, cpuSeconds() - start);
        EXPECT_EQ(TextString(kSkipMarker), files[4].localPath);  // repeats entry 2's path

        CheckedVector<FileEntry> plain(n);
        fill(plain);
        start = cpuSeconds();
        for (int i = 0; i < n; ++i) plain[i].localPath = folder + plain[i].localPath;
        best.join = std::min(best.join, cpuSeconds() - start);
    }
    return best;
}

// 100,000 entries do not fit the processor's caches as 10,000 do, so the raw
// ratio carries the memory's slowdown as well; the ratio measured against the
// plain join shows the algorithm alone (a quadratic marking gives about 10).
TEST(PlanBenchmark, PlanningHundredThousandEntriesIsLinear) {
    const Timing small = measure(10000);
    const Timing large = measure(100000);
    const double raw = large.plan / small.plan;
    const double relative = (large.plan / large.join) / (small.plan / small.join);
    std::printf("plan 10,000: %.4f s, 100,000: %.4f s, ratio %.1f, against the join %.2f\n", small.plan,
                large.plan, raw, relative);
    EXPECT_LE(raw, 30.0);
    EXPECT_LE(relative, 3.0);
}

}  // namespace
