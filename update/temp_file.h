#pragma once

#include <cstdio>

#include "core/text_string.h"

// A download in progress: a part file beside its target (see partFilePath),
// that replaces the target only when committed. Whatever is not committed is
// removed when the owner goes away, so a failed transfer never leaves a damaged
// target or a stray file behind. The name is fixed per target, so the leftover
// of a killed process is replaced by the next download of the same file. The
// caller holds the folder's update lock. Move-only.
class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // The name of the file that stands in for `target` while it downloads.
    static TextString pathFor(const TextString& target);

    // Removes a leftover at the part file's name and creates the file anew,
    // exclusively, open for writing in text or binary mode as
    // platform::openFile. False when it cannot be created.
    bool create(const TextString& target, bool textMode);
    std::FILE* file() const { return file_; }
    const TextString& path() const { return path_; }

    // Closes the file; false when the close failed (a late write error), in
    // which case the file is removed at once.
    bool close();
    // Closes the file if still open and renames it over `target`. False when
    // either step failed; the temporary file is then still removed later.
    bool commit(const TextString& target);

private:
    void discard();

    std::FILE* file_ = nullptr;
    TextString path_;
    bool pending_ = false;  // a file exists at path_ that is ours to remove
};
