#include "publisher/config_scan.h"

#include <limits>
#include <memory>
#include <streambuf>

#include "core/checked_vector.h"
#include "net/update_files.h"
#include "platform/platform.h"

namespace publisher {

namespace {

// Passes a stream through one character at a time, counting the line feeds
// the reader has moved past.
class LineCountingBuf : public std::streambuf {
public:
    explicit LineCountingBuf(std::streambuf* source) : source_(source) {}
    // The line of the next character to be read; at the end of the input, the
    // last line.
    int line() const {
        if (atEnd_) return lineFeeds_ + (lastWasLineFeed_ ? 0 : 1);
        return lineFeeds_ + (have_ && gptr() == egptr() && ch_ == '\n' ? 1 : 0) + 1;
    }

protected:
    int_type underflow() override {
        if (have_) {
            lastWasLineFeed_ = ch_ == '\n';
            if (lastWasLineFeed_) ++lineFeeds_;
        }
        have_ = false;
        const int_type c = source_->sbumpc();
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            atEnd_ = true;
            return c;
        }
        ch_ = traits_type::to_char_type(c);
        have_ = true;
        setg(&ch_, &ch_, &ch_ + 1);
        return c;
    }

private:
    std::streambuf* source_;
    char ch_ = 0;
    bool have_ = false;
    bool atEnd_ = false;
    bool lastWasLineFeed_ = false;
    int lineFeeds_ = 0;
};

constexpr double kEndMarker = -5;

}  // namespace

ConfigScan scanConfig(const TextString& path) {
    ConfigScan scan;
    // The verdict comes from the updater's own readers.
    std::unique_ptr<std::istream> plain = platform::openTextInput(path);
    if (!plain) return scan;
    scan.readable = true;
    scan.outdated = readServerHeader(*plain);
    if (scan.outdated) {
        scan.complete = true;
        return scan;
    }
    CheckedVector<VersionEntry> versions(0);
    CheckedVector<FileEntry> verdictFiles(0);
    bool complete = readVersionList(*plain, versions);
    if (complete) {
        skipSeparator(*plain);
        complete = readFileList(*plain, -std::numeric_limits<double>::infinity(), verdictFiles);
    }
    scan.complete = complete;

    // The same reading again, counting lines. The file list's loop follows
    // the updater's token by token, so both see the same entries.
    std::unique_ptr<std::istream> raw = platform::openTextInput(path);
    if (!raw) {
        scan.readable = false;
        return scan;
    }
    LineCountingBuf counting(raw->rdbuf());
    std::istream in(&counting);
    readServerHeader(in);
    CheckedVector<VersionEntry> ignored(0);
    if (!readVersionList(in, ignored)) {
        scan.damagedLine = counting.line();
        return scan;
    }
    skipSeparator(in);
    for (;;) {
        double version = 0;
        if (!(in >> version)) break;
        const int line = counting.line();
        TextString url;
        TextString relative;
        in >> url;
        in >> relative;
        if (version == kEndMarker || relative.length() == 0) break;
        scan.files.push_back(ScannedEntry{version, std::string(url.c_str(), url.length()),
                                          std::string(relative.c_str(), relative.length()), line});
    }
    if (!scan.complete) scan.damagedLine = counting.line();
    return scan;
}

}  // namespace publisher
