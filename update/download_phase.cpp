#include "update/download_phase.h"

#include <deque>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/own_files.h"
#include "net/transfer.h"
#include "net/transfer_result.h"
#include "platform/platform.h"
#include "release/sha256.h"
#include "update/plan.h"
#include "update/safe_path.h"
#include "update/temp_file.h"

namespace {

// What a file that cannot be written is reported as.
constexpr int kWriteError = net::kTransferWriteError;

bool stopRequested(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

bool isTextExtension(const TextString& ext) { return ext == "txt" || ext == "cfg" || ext == "gam"; }

// Creates, below `folder`, each folder named before a backslash of the relative
// path, outer first, entering each one; a folder that cannot be made (it
// exists already, say) is ignored. Only the backslash separates folders here.
void createFolders(const TextString& folder, const TextString& relativePath) {
    platform::changeDirectory(folder);
    TextString rest = relativePath;
    TextString current = folder;
    for (int pos = rest.find("\\"); pos >= 0; pos = rest.find("\\")) {
        current += rest.substr(0, pos) + "\\";
        platform::makeDirectory(current);
        platform::changeDirectory(current);
        rest = rest.substr(pos + 1, rest.length());
    }
}

// Reported as "ERROR=checksum": the bytes received are not the signed ones.
constexpr int kChecksumMismatch = -1;

const release::Digest* expectedDigest(const release::Manifest* manifest, const FileEntry& entry) {
    if (manifest == nullptr) return nullptr;
    return manifest->find(std::string(entry.url.c_str(), entry.url.length()));
}

// The target holds, read back the way it was written, exactly the listed content.
bool alreadyInPlace(const FileEntry& entry, bool textMode, const release::Digest& expected) {
    const release::StoredContent stored = release::hashStoredFile(entry.localPath, textMode, expected.size);
    return stored.readable && stored.size == expected.size && stored.sha256 == expected.sha256;
}

// The folder part of a full path, separator included.
TextString folderOf(const TextString& path) {
    int end = path.length();
    while (end > 0 && path[end - 1] != '\\' && path[end - 1] != '/') --end;
    return path.substr(0, end);
}

// Removes the part files of earlier, killed runs from the folders this run
// wrote into, whether or not their targets are still listed.
void removeLeftovers(const std::set<std::string>& folders) {
    for (const std::string& folder : folders) {
        std::vector<TextString> names;
        if (!platform::listFolder(folder.c_str(), names)) continue;
        for (const TextString& name : names) {
            if (isPartFileName(name)) platform::removeFile(TextString(folder.c_str()) + name);
        }
    }
}

// Two targets that must not be written at the same time: the same file, as
// the system may see it (any case, either separator), or one the folder of
// the other.
bool overlap(const std::string& a, const std::string& b) {
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    if (longer.compare(0, shorter.size(), shorter) != 0) return false;
    return longer.size() == shorter.size() || longer[shorter.size()] == '\\';
}

std::string comparableTarget(const TextString& relativePath) {
    std::string key(relativePath.c_str(), static_cast<std::size_t>(relativePath.length()));
    for (char& c : key) {
        if (c == '/') c = '\\';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

// The planned files of one run on their way: several download at once, each
// into its own part file, but every file is placed, and its log line written,
// in the order of the plan, only once all before it are done. So the log is
// the one a file-by-file run writes, and at any moment the placed files are a
// beginning of the plan, as they would be file by file.
class DownloadPipeline {
public:
    DownloadPipeline(UpdateView& view, const std::atomic<bool>* stop, int count)
        : view_(view), log_(view.log()), stop_(stop), count_(count),
          transfers_(downloadLimits().parallelDownloads), valid_(transfers_->valid()),
          width_(transfers_->width()) {}

    ~DownloadPipeline() {
        // Transfers still running write into part files that are about to go.
        transfers_.reset();
    }

    bool valid() const { return valid_; }

    // An entry settled without a download; `line` is its whole log line.
    void settled(const char* line, bool good) {
        Entry& entry = entries_.emplace_back();
        entry.line = line;
        entry.good = good;
        placeReady();
    }

    // Starts downloading `file` (its `number` among the run's files) into a
    // part file beside its target, once a transfer is free and no file before
    // it still being written has the same target or its folder.
    void download(const FileEntry& file, const TextString& ext, int number,
                  const release::Digest* expected, const TextString& folder) {
        const std::string target = comparableTarget(file.displayPath);
        while (!stopping_ && (holding() >= width_ || writing(target))) waitForOne();
        if (stopping_) return;  // the run ends at the next entry

        // Entries of one folder tend to follow each other; the folders of the
        // one before are made and entered already.
        const TextString entryFolder = folderOf(file.displayPath);
        if (!enteredFolder_ || !(*enteredFolder_ == entryFolder)) {
            createFolders(folder, file.displayPath);
            enteredFolder_ = entryFolder;
        }
        touchedFolders_.insert(folderOf(file.localPath).c_str());

        Entry& entry = entries_.emplace_back();
        entry.textMode = isTextExtension(ext);
        if (!entry.temp.create(file.localPath, entry.textMode)) {
            entry.line = "   Finished! ERROR=" + std::to_string(kWriteError);
            entry.good = false;
            placeReady();
            return;
        }
        entry.target = target;
        entry.localPath = file.localPath;
        entry.number = number;
        entry.expected = expected;
        entry.downloading = true;
        view_.setStatus(TextString("Downloading update: ") + file.displayPath);
        entry.options.failOnHttpError = true;
        entry.options.maxBytes = downloadLimits().maxFileBytes;
        entry.options.stop = stop_;
        if (expected != nullptr) {
            // A cap of 0 would mean none: an empty file is allowed one byte,
            // which its checksum then refuses.
            entry.options.maxBytes = expected->size > 0 ? expected->size : 1;
        }
        Entry* self = &entry;  // entries never move: see entries_
        entry.options.onBody = [this, self](const char* data, std::size_t size) {
            if (self->expected != nullptr) self->hash.update(data, size);
            self->received += static_cast<long long>(size);
            if (self == &entries_.front()) view_.downloadProgress(self->number, count_, self->received);
        };
        if (self == &entries_.front()) view_.downloadProgress(number, count_, 0);
        entry.url = file.url;
        ++holding_;
        startTransfer(entry);
    }

    // Waits for every download and places what is due. After a stop, only the
    // first file not yet placed still gets its line (the one a file-by-file
    // run was fetching when it stopped); the later ones are dropped unplaced.
    void finish(bool stopped) {
        if (stopped && !stopping_) {
            stopping_ = true;
            while (!entries_.empty() && entries_.front().downloading) waitForOne();
            if (!entries_.empty()) {
                place(entries_.front());
                entries_.pop_front();
            }
        }
        while (!stopping_ && !entries_.empty()) waitForOne();
        // Left after a stop: dropped unplaced, so the update has failed.
        if (!entries_.empty()) allGood_ = false;
        transfers_.reset();  // aborts what still runs before its part file goes
        entries_.clear();
    }

    bool allGood() const { return allGood_; }
    const std::set<std::string>& touchedFolders() const { return touchedFolders_; }

private:
    struct Entry {
        std::string line;  // settled: the log line
        bool good = true;
        // Downloaded entries:
        TempFile temp;
        std::string target;  // comparable, relative
        TextString localPath;
        TextString url;
        bool textMode = false;
        int number = 0;
        const release::Digest* expected = nullptr;
        net::TransferOptions options;
        release::Sha256 hash;
        long long received = 0;
        int tag = -1;
        bool downloading = false;  // started, its transfer not yet ended
        bool downloaded = false;   // its transfer ended with `code`
        int code = 0;
        bool alongside = false;      // other transfers were running when it started
        bool awaitingRetry = false;  // still downloading: to be fetched again alone
    };

    void startTransfer(Entry& entry) {
        entry.alongside = transfers_->running() > 0;
        entry.tag = nextTag_++;  // later tags: transfers started after this one
        transfers_->start(entry.tag, entry.url, entry.temp.file(), entry.options);
    }

    // A server that allows fewer connections than the run opens answers the
    // extra ones with an error or not at all. Such a failure of a file fetched
    // alongside others is not yet the file's: from then on files are fetched
    // one at a time, and this one once more, alone.
    static bool mayBeTooManyConnections(int code) {
        return code == net::kTransferCouldNotConnect || code == net::kTransferHttpError ||
               code == net::kTransferEmptyReply || code == net::kTransferSendError ||
               code == net::kTransferReceiveError;
    }

    // Fetches an entry again into a fresh part file.
    void retry(Entry& entry) {
        entry.awaitingRetry = false;
        entry.hash = release::Sha256();
        entry.received = 0;
        if (!entry.temp.create(entry.localPath, entry.textMode)) {
            entry.downloading = false;
            entry.downloaded = true;
            entry.code = kWriteError;
            return;
        }
        startTransfer(entry);
    }

    // Part files open or waiting to be placed.
    int holding() const { return holding_; }

    bool writing(const std::string& target) const {
        for (const Entry& entry : entries_) {
            if ((entry.downloading || entry.downloaded) && overlap(entry.target, target)) return true;
        }
        return false;
    }

    // Waits for one transfer to end, or starts a retry once nothing else
    // runs, then places what is due.
    void waitForOne() {
        if (transfers_->running() > 0) {
            const net::TransferSet::Finished done = transfers_->waitForOne();
            for (Entry& entry : entries_) {
                if (entry.tag != done.tag) continue;
                const bool alongside = entry.alongside || nextTag_ > entry.tag + 1;
                if (alongside && mayBeTooManyConnections(done.code) && !stopRequested(stop_)) {
                    width_ = 1;
                    entry.awaitingRetry = true;
                } else {
                    entry.downloading = false;
                    entry.downloaded = true;
                    entry.code = done.code;
                }
                break;
            }
        } else {
            for (Entry& entry : entries_) {
                if (!entry.awaitingRetry) continue;
                retry(entry);
                break;
            }
        }
        placeReady();
    }

    void placeReady() {
        while (!stopping_ && !entries_.empty() && !entries_.front().downloading) {
            place(entries_.front());
            entries_.pop_front();
        }
    }

    // Writes the entry's line; a downloaded one is first checked and renamed
    // over its target.
    void place(Entry& entry) {
        if (entry.downloaded) {
            log_ << "   Finished! ";
            int code = entry.code;
            if (!entry.temp.close() && code == 0) code = kWriteError;
            if (code == 0 && entry.expected != nullptr &&
                (entry.hash.size() != entry.expected->size || entry.hash.finishHex() != entry.expected->sha256))
                code = kChecksumMismatch;  // the part file goes with `temp`
            if (code == 0 && !entry.temp.commit(entry.localPath)) code = kWriteError;
            --holding_;
            entry.downloaded = false;
            // Stopped: as a file-by-file run, nothing after this file is placed.
            if (code == net::kTransferAborted) stopping_ = true;
            if (code == 0) {
                log_ << "GOOD" << std::endl;
            } else if (code == kChecksumMismatch) {
                log_ << "ERROR=checksum" << std::endl;
                allGood_ = false;
            } else {
                log_ << "ERROR=" << code << std::endl;
                allGood_ = false;
            }
            return;
        }
        log_ << entry.line << std::endl;
        if (!entry.good) allGood_ = false;
    }

    UpdateView& view_;
    std::ostream& log_;
    const std::atomic<bool>* stop_;
    int count_;
    // A deque keeps its elements in place while entries are added at the back
    // and placed from the front: the transfers hold pointers into them.
    std::deque<Entry> entries_;
    std::optional<net::TransferSet> transfers_;
    bool valid_;
    int width_;  // transfers at once; 1 once the server seemed to refuse more
    bool stopping_ = false;  // no further file is started or placed
    int holding_ = 0;
    int nextTag_ = 0;
    std::optional<TextString> enteredFolder_;  // relative, as createFolders last took it
    std::set<std::string> touchedFolders_;
    bool allGood_ = true;
};

}  // namespace

DownloadLimits& downloadLimits() {
    static DownloadLimits limits;
    return limits;
}

bool runDownloadPhase(const CheckedVector<FileEntry>& files, double latestVersion,
                      const TextString& folder, UpdateView& view,
                      const std::atomic<bool>* stop, const release::Manifest* manifest) {
    std::ostream& log = view.log();
    log << "It has been determined that you need to update!" << std::endl;
    log << "Would you like to update now [yes or no] > "
        << "-----------------------------------" << std::endl;

    int fileCount = 0;
    for (int i = 0; i < files.size(); ++i) {
        if (files[i].localPath != kSkipMarker) ++fileCount;
    }
    int fileNumber = 0;

    bool allGood = true;
    std::set<std::string> touchedFolders{folder.c_str()};
    {
        DownloadPipeline pipeline(view, stop, fileCount);
        if (pipeline.valid()) view.setStatus("Downloading updates...");
        bool stopped = false;
        // Without transfers no entry is visited, not even by the gauge, and
        // every planned file counts as failed.
        for (int i = 0; i < files.size(); ++i) {
            if (!pipeline.valid()) {
                if (files[i].localPath != kSkipMarker) allGood = false;
                continue;
            }
            view.setGaugeValue(i);
            const FileEntry& entry = files[i];
            if (entry.localPath == kSkipMarker) continue;
            ++fileNumber;
            if (stopRequested(stop)) {
                stopped = true;
                break;
            }
            // The version record is the updater's own, written below.
            if (namesVersionFile(entry.displayPath)) {
                pipeline.settled("   Skipped! version file", true);
                continue;
            }
            if (!isSafeRelativePath(entry.displayPath)) {
                pipeline.settled("   Refused! unsafe path", false);
                continue;
            }
            const TextString ext = entry.localPath.substr(entry.localPath.length() - 3, 3);
            const release::Digest* expected = expectedDigest(manifest, entry);
            if (manifest != nullptr && expected == nullptr) {
                // Verification covers every address; never fetch one it did not.
                pipeline.settled("   Finished! ERROR=checksum", false);
                continue;
            }
            if (expected != nullptr && alreadyInPlace(entry, isTextExtension(ext), *expected)) {
                pipeline.settled("   Finished! GOOD (unchanged)", true);
                continue;
            }
            pipeline.download(entry, ext, fileNumber, expected, folder);
        }
        if (pipeline.valid()) {
            pipeline.finish(stopped || stopRequested(stop));
            if (stopped || !pipeline.allGood()) allGood = false;
            touchedFolders.insert(pipeline.touchedFolders().begin(), pipeline.touchedFolders().end());
        }
        // The version is recorded only when every planned file is in place,
        // and the update has succeeded only once it is recorded.
        if (allGood && !writeInstalledVersion(folder, latestVersion)) allGood = false;
        if (!allGood) {
            view.setStatus("Update failed!");
        } else if (pipeline.valid()) {
            view.setStatus("Update completed!");
        }
    }

    if (allGood) removeLeftovers(touchedFolders);
    log << "-----------------------------" << std::endl;
    if (allGood) {
        log << "Congratulations, your ZP has been updated!" << std::endl;
    } else {
        log << "*** Some files could not be updated - please try again :/" << std::endl;
    }

    view.setGaugeRange(1);
    view.setGaugeValue(1);
    view.enableDone();
    view.redraw();
    return allGood;
}
