// Planning marks later entries for a path already taken; it must stay linear
// in the number of entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "update/plan.h"

namespace {

// Seconds to plan n entries of which every fifth repeats an earlier path;
// the best of three runs, to keep the machine's noise out.
double planSeconds(int n) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        CheckedVector<FileEntry> files(n);
        for (int i = 0; i < n; ++i) {
            const int id = i % 5 == 4 ? i / 2 : i;
            files[i].localPath = ("maps\\sub" + std::to_string(id % 97) + "\\file" + std::to_string(id) + ".bsp").c_str();
        }
        const auto start = std::chrono::steady_clock::now();
        planDownloads(files, "C:\\games\\zephyr\\");
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        EXPECT_EQ(TextString(kSkipMarker), files[9].localPath);  // repeats entry 4's path
    }
    return best;
}

TEST(PlanBenchmark, PlanningHundredThousandEntriesIsLinear) {
    const double small = planSeconds(10000);
    const double large = planSeconds(100000);
    std::printf("plan 10,000: %.4f s, 100,000: %.4f s, ratio %.1f\n", small, large, large / small);
    EXPECT_LT(large, 1.0);
    EXPECT_LE(large / small, 20.0);
}

}  // namespace
