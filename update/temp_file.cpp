#include "update/temp_file.h"

#include <utility>

#include "core/own_files.h"
#include "platform/platform.h"

TempFile::~TempFile() { discard(); }

TempFile::TempFile(TempFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), path_(other.path_),
      pending_(std::exchange(other.pending_, false)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        discard();
        file_ = std::exchange(other.file_, nullptr);
        path_ = other.path_;
        pending_ = std::exchange(other.pending_, false);
    }
    return *this;
}

TextString TempFile::pathFor(const TextString& target) { return partFilePath(target); }

bool TempFile::create(const TextString& target, bool textMode) {
    discard();
    path_ = pathFor(target);
    // The file is made anew, so nothing that already stands at the name is
    // ever written through. A leftover of a killed run (or a link: the link
    // itself, never what it points to) is removed and the creation tried once
    // more; the usual case needs no removal.
    file_ = platform::createNewFile(path_, textMode);
    if (file_ == nullptr && platform::removeFile(path_)) file_ = platform::createNewFile(path_, textMode);
    pending_ = file_ != nullptr;
    return pending_;
}

bool TempFile::close() {
    if (file_ == nullptr) return pending_;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok) discard();  // its content is not to be trusted
    return ok;
}

bool TempFile::commit(const TextString& target) {
    if (!pending_) return false;
    if (file_ != nullptr && !close()) return false;
    if (!platform::renameFile(path_, target)) return false;
    pending_ = false;
    return true;
}

void TempFile::discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (pending_) {
        platform::removeFile(path_);
        pending_ = false;
    }
}
