#include "update/release_verification.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/checked_vector.h"
#include "net/transfer.h"
#include "net/update_files.h"
#include "platform/platform.h"
#include "release/release_check.h"
#include "release/release_key.h"
#include "release/sha256.h"

namespace {

// Downloads one release file into the folder (bytes as served) and keeps its
// bytes. False when the transfer or the file failed.
bool fetchReleaseFile(net::EasyHandle& handle, const TextString& url, const TextString& path,
                      long long cap, const std::atomic<bool>* stop, std::string& bytes) {
    std::FILE* file = platform::openFile(path, "wb");
    if (file == nullptr) return false;
    net::TransferOptions options;
    options.failOnHttpError = true;
    options.maxBytes = cap;
    options.stop = stop;
    options.onBody = [&bytes](const char* data, std::size_t size) { bytes.append(data, size); };
    const int code = net::performTransfer(handle, url, file, options);
    const bool closed = std::fclose(file) == 0;
    return code == 0 && closed;
}

// Every file address of the stored configuration, whatever its version, as
// the updater's own reader sees them. A configuration that is damaged yields
// the addresses before the damage; the run reports the damage itself.
std::vector<std::string> configAddresses(const TextString& configPath) {
    std::vector<std::string> addresses;
    std::unique_ptr<std::istream> in = platform::openTextInput(configPath);
    if (!in || readServerHeader(*in)) return addresses;
    CheckedVector<VersionEntry> versions(0);
    if (!readVersionList(*in, versions)) return addresses;
    skipSeparator(*in);
    CheckedVector<FileEntry> files(0);
    readFileList(*in, -std::numeric_limits<double>::infinity(), files);
    for (int i = 0; i < files.size(); ++i)
        addresses.emplace_back(files[i].url.c_str(), files[i].url.length());
    return addresses;
}

long long unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ReleaseTrust verifyServerRelease(const TextString& baseUrl, const TextString& folder,
                                 release::Manifest& manifest, const std::atomic<bool>* stop) {
    const std::string key = release::releaseKey();
    if (key.empty()) return ReleaseTrust::Unsigned;

    release::ReleaseInput input;
    {
        net::EasyHandle handle;
        if (!handle.valid()) return ReleaseTrust::Refused;
        if (!fetchReleaseFile(handle, baseUrl + "release.manifest", folder + "release.manifest",
                              kManifestCap, stop, input.manifest))
            return ReleaseTrust::Refused;
        if (!fetchReleaseFile(handle, baseUrl + "release.manifest.minisig",
                              folder + "release.manifest.minisig", kSignatureCap, stop,
                              input.signature))
            return ReleaseTrust::Refused;
    }

    // The configuration was stored in text mode; read back, it is the served bytes.
    const TextString configPath = folder + "serverconfig.cfg";
    const release::StoredContent config = release::hashStoredFile(configPath, true);
    if (!config.readable) return ReleaseTrust::Refused;
    input.config.sha256 = config.sha256;
    input.config.size = config.size;
    input.addresses = configAddresses(configPath);

    std::string reason;
    return release::checkRelease(input, key, unixNow(), manifest, reason) ? ReleaseTrust::Trusted
                                                                          : ReleaseTrust::Refused;
}
