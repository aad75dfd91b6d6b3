/*
 * Turns a download's byte count and elapsed time into one progress line and draws it in place on
 * the terminal. update() restarts the per-file clock when the file number changes and redraws at
 * most once per kRedrawInterval. clear() erases the line before other output.
 */
#include "updater/progress_display.h"

#include <cstdio>

namespace updater {

// 1536 gives "1.5 KiB". Sizes of 1024 TiB or more stay in TiB, so the number can grow past four
// digits.
std::string formatBytes(double bytes) {
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    char text[32];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%.0f B", bytes);
        return text;
    }
    int unit = 0;
    // Divides once before the loop, so unit 0 stands for KiB.
    bytes /= 1024;
    while (bytes >= 1024 && unit < 3) {
        bytes /= 1024;
        ++unit;
    }
    std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
    return text;
}

std::string formatProgress(int fileNumber, int fileCount, long long bytes, double seconds) {
    std::string line = "File " + std::to_string(fileNumber) + " of " + std::to_string(fileCount) +
                       ": " + formatBytes(static_cast<double>(bytes));
    // The rate is this file's bytes divided by the seconds since its number first appeared.
    if (seconds > 0) line += " at " + formatBytes(static_cast<double>(bytes) / seconds) + "/s";
    return line;
}

void ProgressDisplay::update(int fileNumber, int fileCount, long long bytes, Clock::time_point now) {
    if (fileNumber != fileNumber_) {
        fileNumber_ = fileNumber;
        fileStart_ = now;
    }
    // The first call always draws. A new file number does not force a redraw: after a draw at 0
    // ms, a call at 100 ms draws nothing.
    if (everDrawn_ && now - lastDraw_ < kRedrawInterval) return;
    const double seconds = std::chrono::duration<double>(now - fileStart_).count();
    // Carriage return, the line, then erase whatever a longer line left behind.
    terminal_ << '\r' << formatProgress(fileNumber, fileCount, bytes, seconds) << "\033[K"
              << std::flush;
    shown_ = true;
    everDrawn_ = true;
    lastDraw_ = now;
}

void ProgressDisplay::clear() {
    // everDrawn_ stays true after clearing, so the redraw limit still counts from the last
    // drawing.
    if (!shown_) return;
    terminal_ << "\r\033[K" << std::flush;
    shown_ = false;
}

}  // namespace updater
