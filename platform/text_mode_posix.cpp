/*
 * Gives POSIX builds the Windows runtime's text-mode file handling. Writing goes through a glibc
 * fopencookie stream, whose callbacks expand line feeds into the raw FILE and then flush and close
 * it. Reading goes through an istream that owns a buffer refilled from the raw FILE, folding CR LF
 * to LF and stopping at Ctrl-Z.
 */
#include "platform/text_mode.h"

#include <cstring>
#include <locale>
#include <streambuf>

namespace platform {

namespace {

// Each run of bytes between line feeds is written unchanged, then "\r\n" stands for the line feed:
// "a\nb" becomes "a", "\r\n", "b". Any short write gives -1; otherwise the whole input counts as
// written.
ssize_t writeCrLf(void* cookie, const char* data, size_t size) {
    std::FILE* raw = static_cast<std::FILE*>(cookie);
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\n') continue;
        if (i > start && std::fwrite(data + start, 1, i - start, raw) != i - start) return -1;
        if (std::fwrite("\r\n", 1, 2, raw) != 2) return -1;
        start = i + 1;
    }
    if (size > start && std::fwrite(data + start, 1, size - start, raw) != size - start) return -1;
    return static_cast<ssize_t>(size);
}

int closeRaw(void* cookie) {
    std::FILE* raw = static_cast<std::FILE*>(cookie);
    // A failed flush, an earlier write error on the raw file, or a failed fclose each make the
    // close report -1.
    bool ok = std::fflush(raw) == 0 && !std::ferror(raw);
    if (std::fclose(raw) != 0) ok = false;
    return ok ? 0 : -1;
}

// Reads from a FILE*, delivering "\r\n" as "\n". A Ctrl-Z byte ends the text,
// as it does for the Windows runtime's text-mode reads.
class TextModeBuf : public std::streambuf {
public:
    explicit TextModeBuf(std::FILE* f) : file_(f) {}
    ~TextModeBuf() override { std::fclose(file_); }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        size_t n = 0;
        while (!ended_ && n < sizeof buf_) {
            int c = std::getc(file_);
            if (c == EOF || c == kCtrlZ) {
                ended_ = true;
                break;
            }
            if (c == '\r') {
                int next = std::getc(file_);
                if (next == '\n') {
                    c = '\n';
                } else if (next == EOF || next == kCtrlZ) {
                    ended_ = true;
                } else {
                    // A lone carriage return stays, and the byte after it is pushed back to be
                    // read next.
                    std::ungetc(next, file_);
                }
            }
            buf_[n++] = static_cast<char>(c);
            if (c == '\n') break;  // deliver lines promptly; keeps putback simple
        }
        if (n == 0) return traits_type::eof();
        setg(buf_, buf_, buf_ + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    static constexpr int kCtrlZ = 0x1A;
    std::FILE* file_;
    bool ended_ = false;
    char buf_[4096];
};

class TextModeStream : public std::istream {
public:
    // The base istream is built before buf_ exists, so it starts with no buffer and is attached
    // once buf_ is constructed.
    explicit TextModeStream(std::FILE* f) : std::istream(nullptr), buf_(f) { rdbuf(&buf_); }

private:
    TextModeBuf buf_;
};

}  // namespace

std::FILE* wrapTextModeWriter(std::FILE* raw) {
    cookie_io_functions_t io;
    std::memset(&io, 0, sizeof io);
    io.write = writeCrLf;
    io.close = closeRaw;
    std::FILE* f = ::fopencookie(raw, "w", io);
    // No cookie stream owns the raw file on failure, so it is closed here.
    if (f == nullptr) std::fclose(raw);
    return f;
}

std::unique_ptr<std::istream> makeTextModeReader(std::FILE* raw) {
    // Numbers in the update files always use a decimal point, whatever the
    // user's locale.
    std::unique_ptr<std::istream> in(new TextModeStream(raw));
    in->imbue(std::locale::classic());
    return in;
}

}  // namespace platform
