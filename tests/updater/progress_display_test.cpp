// The progress line of an interactive zephyr-update run.

#include <gtest/gtest.h>

#include <sstream>

#include "updater/progress_display.h"

namespace updater {
namespace {

using std::chrono::milliseconds;

TEST(ProgressDisplayTest, FormatsFileBytesAndRate) {
    struct Case {
        int number, count;
        long long bytes;
        double seconds;
        const char* expected;
    };
    // Counts under 1024 print as whole bytes. Larger ones are divided by 1024 per unit, to one
    // decimal. The rate appears only when seconds is above zero. For example, 33280 bytes in 0.5 s
    // is 66560 B/s, which prints as 65.0 KiB/s.
    const Case cases[] = {
        {1, 8, 0, 0.0, "File 1 of 8: 0 B"},
        {3, 8, 1023, 0.0, "File 3 of 8: 1023 B"},
        {3, 8, 1024, 2.0, "File 3 of 8: 1.0 KiB at 512 B/s"},
        {7, 20000, 32 * 1024 + 512, 0.5, "File 7 of 20000: 32.5 KiB at 65.0 KiB/s"},
        {1, 1, 1LL << 30, 4.0, "File 1 of 1: 1.0 GiB at 256.0 MiB/s"},
        {2, 2, 5LL << 40, 1.0, "File 2 of 2: 5.0 TiB at 5.0 TiB/s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, formatProgress(c.number, c.count, c.bytes, c.seconds)) << c.expected;
}

// Each drawn line starts with \r and ends with \033[K, so it overwrites the previous one in place.
TEST(ProgressDisplayTest, RedrawsInPlaceAFewTimesASecondAndClearsOnce) {
    std::ostringstream terminal;
    ProgressDisplay display(terminal);
    const ProgressDisplay::Clock::time_point t0{};

    display.clear();  // nothing shown yet: nothing to clear
    EXPECT_EQ("", terminal.str());

    display.update(1, 3, 0, t0);
    display.update(1, 3, 4096, t0 + milliseconds(100));   // too soon
    display.update(2, 3, 0, t0 + milliseconds(200));      // a new file, still too soon
    // The rate counts from 200 ms, when file 2 began, even though that update was not drawn. 2048
    // bytes over 1.0 s gives 2.0 KiB/s.
    display.update(2, 3, 2048, t0 + milliseconds(1200));  // drawn; its clock started at 200 ms
    EXPECT_EQ("\rFile 1 of 3: 0 B\033[K"
              "\rFile 2 of 3: 2.0 KiB at 2.0 KiB/s\033[K",
              terminal.str());
    EXPECT_TRUE(display.shown());

    display.clear();
    // Clearing writes "\r\033[K" only while a line is shown, so the second call adds nothing.
    display.clear();
    EXPECT_FALSE(display.shown());
    EXPECT_EQ("\rFile 1 of 3: 0 B\033[K"
              "\rFile 2 of 3: 2.0 KiB at 2.0 KiB/s\033[K"
              "\r\033[K",
              terminal.str());
}

}  // namespace
}  // namespace updater
