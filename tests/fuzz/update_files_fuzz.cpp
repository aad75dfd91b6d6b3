// Feeds arbitrary bytes, through the text-mode reader, to the server
// configuration readers and to the installed-version number reading, and
// checks what every reader promises about its result.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "net/update_files.h"
#include "platform/text_mode.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The bytes as a file opened in text mode: the same reader as for real files.
std::unique_ptr<std::istream> textStream(std::vector<char>& bytes) {
    if (bytes.empty()) return std::make_unique<std::istringstream>(std::string());
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    require(file != nullptr);
    return platform::makeTextModeReader(file);
}

void readServerConfig(std::vector<char>& bytes, double installed) {
    std::unique_ptr<std::istream> in = textStream(bytes);
    readServerHeader(*in);

    CheckedVector<VersionEntry> versions(0);
    const bool versionsComplete = readVersionList(*in, versions);
    for (int i = 0; i < versions.size(); ++i) {
        require(versions[i].version != -5);
        const TextString& d = versions[i].description;
        for (int k = 0; k < d.length(); ++k) require(d[k] != '\n');
    }
    // A reader that stopped on a failed read leaves the stream failed; one
    // that met its marker leaves it usable.
    if (!versionsComplete) require(!*in);

    skipSeparator(*in);
    CheckedVector<FileEntry> files(0);
    readFileList(*in, installed, files);
    for (int i = 0; i < files.size(); ++i) {
        const FileEntry& f = files[i];
        require(f.url.length() > 0 && f.localPath.length() > 0);
        require(f.localPath == f.displayPath);
        for (int k = 0; k < f.url.length(); ++k) require(!isWhite(f.url[k]));
        for (int k = 0; k < f.localPath.length(); ++k) require(!isWhite(f.localPath[k]));
    }
}

// The installed version is the first number of its file; whatever it is, its
// written form must read back as a number.
void readVersionNumber(std::vector<char>& bytes) {
    std::unique_ptr<std::istream> in = textStream(bytes);
    double version = 0;
    if (!(*in >> version)) return;
    std::istringstream back(formatVersion(version).c_str());
    double again = 0;
    require(static_cast<bool>(back >> again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> bytes(data, data + size);
    // The first byte picks the installed version, so entries are both kept and dropped.
    const double installed = size > 0 ? (data[0] % 8) * 0.5 - 1 : -1;
    readServerConfig(bytes, installed);
    readVersionNumber(bytes);
    return 0;
}
