#pragma once

// The one-line download progress of an interactive run, drawn on a terminal
// and redrawn in place, as curl and rsync do.

#include <chrono>
#include <ostream>
#include <string>

namespace updater {

// "File 3 of 8: 12.4 MiB at 45.1 MiB/s"; no rate before any time has passed.
std::string formatProgress(int fileNumber, int fileCount, long long bytes, double seconds);
// "512 B", "32.0 KiB", "1.5 MiB", "1.0 GiB".
std::string formatBytes(double bytes);

class ProgressDisplay {
public:
    using Clock = std::chrono::steady_clock;
    // Redraws at most this often, so a terminal is not flooded by small files.
    static constexpr std::chrono::milliseconds kRedrawInterval{250};

    explicit ProgressDisplay(std::ostream& terminal) : terminal_(terminal) {}

    // A new file number starts that file's clock; the line is redrawn when the
    // last drawing is at least kRedrawInterval old.
    void update(int fileNumber, int fileCount, long long bytes, Clock::time_point now);
    // Removes the line, if one is shown, and leaves the cursor at its start.
    void clear();
    bool shown() const { return shown_; }

private:
    std::ostream& terminal_;
    bool shown_ = false;
    bool everDrawn_ = false;
    int fileNumber_ = 0;
    Clock::time_point fileStart_;
    Clock::time_point lastDraw_;
};

}  // namespace updater
