/*
 * The console view's log stream writes through a LogBuffer onto the given log's buffer, clearing
 * the progress line first only when progress is drawn and the log shares its terminal; the
 * outdated notice goes to the terminal stream after that line is cleared.
 */
#include "updater/console_view.h"

namespace updater {

// Passes the log through to its stream unbuffered (line ends flush as usual),
// first clearing the progress line when the two share a terminal.
class ConsoleView::LogBuffer : public std::streambuf {
public:
    LogBuffer(std::streambuf* out, ProgressDisplay* clearFirst) : out_(out), clearFirst_(clearFirst) {}

protected:
    int_type overflow(int_type c) override {
        // EOF is no character: it is reported as success without clearing the progress line or
        // writing.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        beforeWrite();
        return out_->sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        beforeWrite();
        return out_->sputn(s, n);
    }
    // Forwarded, so std::endl on the log stream flushes the underlying stream.
    int sync() override { return out_->pubsync(); }

private:
    void beforeWrite() {
        if (clearFirst_ != nullptr) clearFirst_->clear();
    }

    std::streambuf* out_;
    ProgressDisplay* clearFirst_;
};

ConsoleView::ConsoleView(std::ostream& log, std::ostream& terminal, bool showProgress,
                         bool logOnSameTerminal)
    : terminal_(terminal),
      progress_(terminal),
      showProgress_(showProgress),
      logBuffer_(new LogBuffer(log.rdbuf(), showProgress && logOnSameTerminal ? &progress_ : nullptr)),
      log_(logBuffer_.get()) {}

ConsoleView::~ConsoleView() {
    log_.flush();
    progress_.clear();
}

void ConsoleView::showOutdatedNotice(const TextString& message) {
    outdated_ = true;
    progress_.clear();
    terminal_ << message << std::endl;
}

void ConsoleView::downloadProgress(int fileNumber, int fileCount, long long bytes) {
    if (showProgress_) progress_.update(fileNumber, fileCount, bytes, ProgressDisplay::Clock::now());
}

}  // namespace updater
