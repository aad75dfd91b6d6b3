#pragma once

// "release.manifest": the signed list of what a release's server sends.
//   zephyr-manifest 1
//   config <sha256 hex> <size>
//   file <sha256 hex> <size> <url>        one per file address
//   expires <unix seconds>                optional
// One entry a line, fields separated by one blank, LF or CR LF line ends.

#include <map>
#include <string>
#include <vector>

namespace release {

struct Digest {
    std::string sha256;  // 64 lower-case hex digits
    long long size = 0;
};

inline bool operator==(const Digest& a, const Digest& b) {
    return a.sha256 == b.sha256 && a.size == b.size;
}
inline bool operator!=(const Digest& a, const Digest& b) { return !(a == b); }

struct ManifestFile {
    std::string url;
    Digest digest;
};

class Manifest {
public:
    Digest config;
    std::vector<ManifestFile> files;  // in the order written
    bool hasExpiry = false;
    long long expires = 0;            // unix seconds

    // Adds a file line; false when the address is listed already with another digest.
    bool addFile(const std::string& url, const Digest& digest);
    // The digest listed for an address, or null.
    const Digest* find(const std::string& url) const;

private:
    std::map<std::string, std::size_t> index_;
};

// Parses the text; false (with a short reason) when it is not a manifest: a
// wrong first line, an unknown or malformed line, a missing or repeated
// config line, a repeated expires line, or an address listed twice with
// different digests.
bool parseManifest(const std::string& text, Manifest& out, std::string& error);

// The manifest's text, LF line ends, file lines in order.
std::string writeManifest(const Manifest& manifest);

}  // namespace release
