#pragma once

// SHA-256 over a stream of bytes, and over files as the updater stores them.

#include <cstddef>
#include <string>

#include "core/text_string.h"
#include "release/crypto.h"

namespace release {

// Feeds bytes in any number of pieces; finishHex() once.
class Sha256 {
public:
    Sha256();
    void update(const void* data, std::size_t size);
    // The digest as 64 lower-case hex digits.
    std::string finishHex();
    long long size() const { return size_; }

private:
    crypto::Sha256State state_;
    long long size_ = 0;
};

std::string sha256Hex(const std::string& bytes);

// The digest and length of a stored file's content.
struct StoredContent {
    bool readable = false;  // false: missing, unreadable, or not as the updater writes it
    std::string sha256;     // hex
    long long size = 0;
};

// Reads a file back the way the updater wrote it. In text mode every line feed
// was stored as carriage return + line feed, so each such pair is read as a
// line feed; a line feed without its carriage return means the file was not
// written that way and the content is reported unreadable. Binary mode reads
// the bytes as stored. With `expectedSize` (>= 0), a file whose content cannot
// have that size is reported unreadable without being read through.
StoredContent hashStoredFile(const TextString& path, bool textMode, long long expectedSize = -1);

}  // namespace release
