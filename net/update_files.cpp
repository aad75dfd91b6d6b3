#include "net/update_files.h"

#include <climits>
#include <cstdio>
#include <locale>
#include <sstream>
#include <vector>

#include "core/own_files.h"
#include "platform/platform.h"

namespace {

constexpr double kEndMarker = -5;

// Appends the collected entries with one resize, so reading n entries costs
// O(n) rather than one fresh array per entry. False when they do not fit the
// vector's int size.
template <typename T>
bool appendAll(const std::vector<T>& entries, CheckedVector<T>& out) {
    const int old = out.size();
    if (entries.size() > static_cast<size_t>(INT_MAX - old)) return false;
    if (entries.empty()) return true;
    out.resize(old + static_cast<int>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) out[old + static_cast<int>(i)] = entries[i];
    return true;
}

}  // namespace

double readInstalledVersion(const TextString& folder) {
    std::unique_ptr<std::istream> in = platform::openTextInput(folder + "current.cfg");
    if (!in) return -1;
    in->imbue(std::locale::classic());  // read as written: with a decimal point
    double version = 0;
    if (!(*in >> version)) return -1;
    return version;
}

bool readServerHeader(std::istream& in) {
    TextString status;
    getline(in, status);
    const bool outdated = status.length() > 0 && status[0] == 'X';
    TextString ignored;
    getline(in, ignored);
    return outdated;
}

bool readVersionList(std::istream& in, CheckedVector<VersionEntry>& out) {
    std::vector<VersionEntry> entries;
    bool complete = false;
    for (;;) {
        double version = 0;
        if (!(in >> version)) break;
        if (version == kEndMarker) {  // nothing more of the marker's line is read
            complete = true;
            break;
        }
        VersionEntry entry;
        entry.version = version;
        getline(in, entry.description);
        entries.push_back(entry);
    }
    return appendAll(entries, out) && complete;
}

void skipSeparator(std::istream& in) {
    TextString ignored;
    in >> ignored;
}

bool readFileList(std::istream& in, double installed, CheckedVector<FileEntry>& out) {
    std::vector<FileEntry> entries;
    bool complete = false;
    for (;;) {
        double version = 0;
        if (!(in >> version)) break;
        TextString url;
        TextString path;
        in >> url;
        in >> path;
        if (version == kEndMarker) {  // its two words may be missing at the end of the file
            complete = true;
            break;
        }
        if (path.length() == 0) break;  // the input ended inside the entry
        if (version > installed) {
            FileEntry entry;
            entry.url = url;
            entry.localPath = path;
            entry.displayPath = path;
            entries.push_back(entry);
        }
    }
    return appendAll(entries, out) && complete;
}

bool writeInstalledVersion(const TextString& folder, double version) {
    // Written beside the file and renamed over it, so a full disk or a kill
    // leaves the old record or the new one, never a cut one.
    const TextString target = folder + "current.cfg";
    const TextString part = partFilePath(target);
    platform::removeFile(part);  // a leftover of a killed run
    std::FILE* file = platform::createNewFile(part, true);
    if (file == nullptr) return false;
    const TextString text = formatVersion(version);
    const size_t n = static_cast<size_t>(text.length());
    const bool written = std::fwrite(text.c_str(), 1, n, file) == n;
    const bool closed = std::fclose(file) == 0;
    if (written && closed && platform::renameFile(part, target)) return true;
    platform::removeFile(part);
    return false;
}

TextString formatVersion(double version) {
    // The classic locale keeps the decimal point a point whatever the
    // process's locale is.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << version;
    return TextString(out.str().c_str());
}
