/*
 * Hashes bytes with SHA-256 and hashes stored files as the updater wrote them. hashStoredFile
 * reads a file in 64 KiB chunks. It feeds each chunk either straight to a Sha256, which counts the
 * bytes it hashes, or through TextModeDecoder, which turns CR LF back into LF first. A bare LF, or
 * a size that cannot match the expected one, makes the content unreadable.
 */
#include "release/sha256.h"

#include <fstream>
#include <vector>

#include "platform/platform.h"

namespace release {

namespace {

std::string toHex(const unsigned char* bytes, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0f];
    }
    return out;
}

// Undoes the text-mode writer's line ends across read chunks: a carriage
// return is held back until the next byte shows whether it began a pair.
class TextModeDecoder {
public:
    explicit TextModeDecoder(Sha256& hash) : hash_(hash) {}

    bool feed(const char* data, std::size_t n) {
        // out_ holds only this chunk's decoded bytes; on a bare line feed the chunk is not hashed
        // at all.
        out_.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const char c = data[i];
            if (heldCr_) {
                heldCr_ = false;
                if (c == '\n') {
                    out_ += '\n';
                    continue;
                }
                // A held carriage return not followed by a line feed is data: a carriage return
                // followed by a CR LF pair decodes to carriage return plus line feed.
                out_ += '\r';
            }
            if (c == '\r') {
                heldCr_ = true;
            } else if (c == '\n') {
                return false;  // a bare line feed: not written in text mode
            } else {
                out_ += c;
            }
        }
        hash_.update(out_.data(), out_.size());
        return true;
    }

    void finish() {
        // A carriage return as the last byte had no pair and is hashed as itself.
        if (heldCr_) hash_.update("\r", 1);
        heldCr_ = false;
    }

private:
    Sha256& hash_;
    std::string out_;
    bool heldCr_ = false;
};

}  // namespace

Sha256::Sha256() { crypto::sha256Init(state_); }

void Sha256::update(const void* data, std::size_t size) {
    crypto::sha256Update(state_, data, size);
    // In text mode this counts the decoded size, not the size on disk.
    size_ += static_cast<long long>(size);
}

std::string Sha256::finishHex() {
    const std::array<unsigned char, 32> digest = crypto::sha256Final(state_);
    return toHex(digest.data(), digest.size());
}

std::string sha256Hex(const std::string& bytes) {
    Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.finishHex();
}

StoredContent hashStoredFile(const TextString& path, bool textMode, long long expectedSize) {
    StoredContent result;
    std::ifstream in(platform::nativePath(path).c_str(), std::ios::binary);
    if (!in) return result;
    if (expectedSize >= 0) {
        // Text mode only ever adds bytes (a carriage return per line feed).
        in.seekg(0, std::ios::end);
        const long long stored = static_cast<long long>(in.tellg());
        // A failed tellg gives -1 and rejects the file. Example: expectedSize 10 accepts a 12-byte
        // text-mode file (two added carriage returns) but only exactly 10 bytes in binary mode.
        if (stored < 0 || stored < expectedSize || (!textMode && stored != expectedSize))
            return result;
        in.seekg(0, std::ios::beg);
    }
    Sha256 hash;
    TextModeDecoder decoder(hash);
    std::vector<char> buffer(64 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        if (textMode) {
            if (!decoder.feed(buffer.data(), got)) return result;
        } else {
            hash.update(buffer.data(), got);
        }
        // Stops as soon as the decoded content outgrows the expected size.
        if (expectedSize >= 0 && hash.size() > expectedSize) return result;
    }
    // End of file also ends the loop; only a read error rejects the content.
    if (in.bad()) return result;
    decoder.finish();
    result.readable = true;
    result.size = hash.size();
    result.sha256 = hash.finishHex();
    return result;
}

}  // namespace release
