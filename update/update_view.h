#pragma once

// What the update run shows the user, apart from the log lines. The window
// implements it (carrying each call to the GUI thread, in order); tests record
// it. No toolkit type appears here.

#include <ostream>

#include "core/log.h"
#include "core/text_string.h"

class UpdateView {
public:
    virtual ~UpdateView() = default;

    virtual void setStatus(const TextString& text) = 0;
    virtual void setGaugeRange(int range) = 0;
    virtual void setGaugeValue(int value) = 0;
    virtual void enableDone() = 0;
    virtual void redraw() = 0;
    // Shows the downloaded status page, named by its full path.
    virtual void showStatusPage(const TextString& fullPath) = 0;
    // Tells the user that this client is outdated; returns once the notice has
    // been dismissed (or can no longer be shown).
    virtual void showOutdatedNotice(const TextString& message) = 0;
    // How the download of one update file goes: its place among the files this
    // run fetches (from 1) and their number, and the bytes received so far
    // (0 when it starts). Called as bytes arrive; views that show no such
    // detail ignore it.
    virtual void downloadProgress(int fileNumber, int fileCount, long long bytes) {
        (void)fileNumber;
        (void)fileCount;
        (void)bytes;
    }

    // Where the log lines go.
    virtual std::ostream& log() { return logStream(); }
};
