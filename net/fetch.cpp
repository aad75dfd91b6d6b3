#include "net/fetch.h"

#include <cstdio>

#include "net/transfer.h"
#include "net/transfer_result.h"
#include "platform/platform.h"

namespace {

// Owns one local file opened for writing. close() reports whether every byte
// reached the file: a write error may surface only when the file is closed.
class LocalFile {
public:
    explicit LocalFile(const TextString& path) : file_(platform::openFile(path, "wa")) {}
    ~LocalFile() { close(); }
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    std::FILE* get() const { return file_; }

    bool close() {
        if (file_ == nullptr) return false;
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    std::FILE* file_;
};

bool stopRequested(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// One announced transfer into an open local file. A file that could not be
// opened gets no transfer and counts as a write error.
int announcedTransfer(net::EasyHandle& handle, const TextString& url, const LocalFile& file,
                      const char* announcement, const net::TransferOptions& options,
                      std::ostream& log) {
    if (file.get() == nullptr) return net::kTransferWriteError;
    if (stopRequested(options.stop)) return net::kTransferAborted;
    log << announcement << std::endl;
    return net::performTransfer(handle, url, file.get(), options);
}

// A transfer that succeeded still fails when its file could not be closed cleanly.
void closeInto(LocalFile& file, int& code) {
    const bool opened = file.get() != nullptr;
    if (!file.close() && opened && code == net::kTransferOk) code = net::kTransferWriteError;
}

bool report(int code, std::ostream& log) {
    if (code == net::kTransferOk) return true;
    log << "Error code: " << code << std::endl;
    return false;
}

}  // namespace

bool fetchConfigAndStatus(TextString baseUrl, TextString localFolder, std::ostream& log,
                          const std::atomic<bool>* stop) {
    // Both local files are created or emptied before anything goes over the
    // network, so a failed fetch never leaves an older copy behind.
    LocalFile config(localFolder + "\\serverconfig.cfg");
    LocalFile status(localFolder + "\\status.html");
    const TextString configUrl = baseUrl + "serverconfig.cfg";
    const TextString statusUrl = baseUrl + "status.html";

    int configCode = net::kTransferFailedInit;
    int statusCode = net::kTransferFailedInit;
    {
        net::EasyHandle handle;
        if (handle.valid()) {
            platform::changeDirectory(localFolder);

            net::TransferOptions configOptions;
            configOptions.failOnHttpError = true;
            configOptions.maxBytes = net::kConfigFileCap;
            configOptions.stop = stop;
            configCode = announcedTransfer(
                handle, configUrl, config,
                "Now attempting to contact VEDIVU and download config file...", configOptions, log);

            // The status page runs whatever the configuration's result, and an
            // HTTP error page is stored and shown as the news. It is capped, so
            // an endless or huge page can hold up neither the start nor the view.
            net::TransferOptions statusOptions;
            statusOptions.failOnHttpError = false;
            statusOptions.maxBytes = net::kStatusPageCap;
            statusOptions.refuseDeclaredOversize = false;
            statusOptions.stop = stop;
            statusCode = announcedTransfer(
                handle, statusUrl, status,
                "Now attempting to contact VEDIVU and download status file...", statusOptions, log);
        }
    }
    closeInto(config, configCode);
    closeInto(status, statusCode);
    // A news page past its cap is kept cut at the cap and counts as fetched:
    // the status page view refuses a page that large and shows its notice in
    // its place, and the update goes on.
    if (statusCode == net::kTransferFileTooLarge) statusCode = net::kTransferOk;

    // When both failed, the configuration's code is the one reported.
    return report(configCode != net::kTransferOk ? configCode : statusCode, log);
}

bool fetchModListing(TextString baseUrl, TextString localFolder, std::ostream& log,
                     const std::atomic<bool>* stop) {
    LocalFile listing(localFolder + "\\zephyr.cfg");
    const TextString url = baseUrl + "mods.cfg";

    int code = net::kTransferFailedInit;
    {
        net::EasyHandle handle;
        if (handle.valid()) {
            platform::changeDirectory(localFolder);

            net::TransferOptions options;
            options.failOnHttpError = true;
            options.maxBytes = net::kConfigFileCap;
            options.stop = stop;
            code = announcedTransfer(handle, url, listing,
                                     "Now attempting to contact DOREZ and download config file...",
                                     options, log);
        }
    }
    closeInto(listing, code);
    return report(code, log);
}
