#pragma once

// The update run's view in a terminal or a scheduled job: the window's
// status texts, gauge and page have no counterpart; the outdated notice is
// printed on standard error as a block of lines; while files download, a
// progress line is kept on standard error when that is a terminal.

#include <iostream>
#include <memory>
#include <ostream>
#include <streambuf>

#include "update/update_view.h"
#include "updater/progress_display.h"

namespace updater {

class ConsoleView : public UpdateView {
public:
    // `showProgress`: draw the progress line on `terminal`. `logOnSameTerminal`:
    // the log shares that terminal, so the line is cleared before each log
    // write (a redirected log never meets it).
    ConsoleView(std::ostream& log, std::ostream& terminal, bool showProgress, bool logOnSameTerminal);
    ~ConsoleView() override;
    ConsoleView(const ConsoleView&) = delete;
    ConsoleView& operator=(const ConsoleView&) = delete;

    void setStatus(const TextString&) override {}
    void setGaugeRange(int) override {}
    void setGaugeValue(int) override {}
    void enableDone() override {}
    void redraw() override {}
    void showStatusPage(const TextString&) override {}
    void showOutdatedNotice(const TextString& message) override;
    void downloadProgress(int fileNumber, int fileCount, long long bytes) override;
    std::ostream& log() override { return log_; }

    // True once the server has declared this client outdated.
    bool outdatedNoticeShown() const { return outdated_; }
    // Removes the progress line; call when the run is over.
    void finish() { progress_.clear(); }

private:
    class LogBuffer;

    std::ostream& terminal_;
    ProgressDisplay progress_;
    bool showProgress_;
    std::unique_ptr<LogBuffer> logBuffer_;
    std::ostream log_;
    bool outdated_ = false;
};

}  // namespace updater
