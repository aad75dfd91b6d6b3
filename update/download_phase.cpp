#include "update/download_phase.h"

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

// Fetches one entry into place and returns libcurl's code, kWriteError when
// the target cannot be written, or kChecksumMismatch when `expected` is given
// and the body differs from it.
// `number` and `count` place the entry among the files of the run, for the
// view's progress.
int fetchEntry(net::EasyHandle& handle, const FileEntry& entry, const TextString& ext,
               int number, int count, UpdateView& view, const std::atomic<bool>* stop,
               const release::Digest* expected) {
    TempFile temp;
    if (!temp.create(entry.localPath, isTextExtension(ext))) {
        view.log() << "   Finished! ";
        return kWriteError;
    }
    view.setStatus(TextString("Downloading update: ") + entry.displayPath);
    net::TransferOptions options;
    options.failOnHttpError = true;
    options.maxBytes = downloadLimits().maxFileBytes;
    options.stop = stop;
    release::Sha256 hash;
    if (expected != nullptr) {
        // A cap of 0 would mean none: an empty file is allowed one byte,
        // which its checksum then refuses.
        options.maxBytes = expected->size > 0 ? expected->size : 1;
    }
    long long received = 0;
    options.onBody = [&](const char* data, std::size_t size) {
        if (expected != nullptr) hash.update(data, size);
        received += static_cast<long long>(size);
        view.downloadProgress(number, count, received);
    };
    view.downloadProgress(number, count, 0);
    int code = net::performTransfer(handle, entry.url, temp.file(), options);
    view.log() << "   Finished! ";
    if (!temp.close() && code == 0) code = kWriteError;
    if (code == 0 && expected != nullptr &&
        (hash.size() != expected->size || hash.finishHex() != expected->sha256))
        return kChecksumMismatch;  // the temporary file goes with `temp`
    if (code == 0 && !temp.commit(entry.localPath)) code = kWriteError;
    return code;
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
    std::optional<TextString> enteredFolder;  // relative, as the last createFolders took it
    {
        net::EasyHandle handle;
        if (handle.valid()) view.setStatus("Downloading updates...");
        // Without a handle no entry is visited, not even by the gauge, and
        // every planned file counts as failed.
        for (int i = 0; i < files.size(); ++i) {
            if (!handle.valid()) {
                if (files[i].localPath != kSkipMarker) allGood = false;
                continue;
            }
            view.setGaugeValue(i);
            const FileEntry& entry = files[i];
            if (entry.localPath == kSkipMarker) continue;
            ++fileNumber;
            if (stopRequested(stop)) {
                allGood = false;
                break;
            }
            // The version record is the updater's own, written below.
            if (namesVersionFile(entry.displayPath)) {
                log << "   Skipped! version file" << std::endl;
                continue;
            }
            if (!isSafeRelativePath(entry.displayPath)) {
                log << "   Refused! unsafe path" << std::endl;
                allGood = false;
                continue;
            }
            const TextString ext = entry.localPath.substr(entry.localPath.length() - 3, 3);
            const release::Digest* expected = expectedDigest(manifest, entry);
            if (manifest != nullptr && expected == nullptr) {
                // Verification covers every address; never fetch one it did not.
                log << "   Finished! ERROR=checksum" << std::endl;
                allGood = false;
                continue;
            }
            if (expected != nullptr && alreadyInPlace(entry, isTextExtension(ext), *expected)) {
                log << "   Finished! GOOD (unchanged)" << std::endl;
                continue;
            }
            // Entries of one folder tend to follow each other; the folders of
            // the one before are made and entered already.
            const TextString entryFolder = folderOf(entry.displayPath);
            if (!enteredFolder || !(*enteredFolder == entryFolder)) {
                createFolders(folder, entry.displayPath);
                enteredFolder = entryFolder;
            }
            touchedFolders.insert(folderOf(entry.localPath).c_str());
            const int code =
                fetchEntry(handle, entry, ext, fileNumber, fileCount, view, stop, expected);
            if (code == 0) {
                log << "GOOD" << std::endl;
            } else if (code == kChecksumMismatch) {
                log << "ERROR=checksum" << std::endl;
                allGood = false;
            } else {
                log << "ERROR=" << code << std::endl;
                allGood = false;
            }
        }
        // The version is recorded only when every planned file is in place,
        // and the update has succeeded only once it is recorded.
        if (allGood && !writeInstalledVersion(folder, latestVersion)) allGood = false;
        if (!allGood) {
            view.setStatus("Update failed!");
        } else if (handle.valid()) {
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
