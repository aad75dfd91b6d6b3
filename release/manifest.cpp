/*
 * Reads and writes the release manifest text. parseManifest clears its output and checks the
 * header. It splits each later line on single blanks and fills a Manifest through parseDigest,
 * parseCount and addFile. The first bad line stops the parse, and the reason names the line
 * number. Manifest keeps its files in first-seen order, plus a map from address to vector position
 * that addFile maintains and find reads.
 */
#include "release/manifest.h"

#include <cctype>

namespace release {

namespace {

constexpr char kHeader[] = "zephyr-manifest 1";

// Cuts at every single blank, so two blanks in a row give an empty field and an empty line gives
// one empty field. The result is never empty, which lets callers read f[0] without a check.
// Example: "a  b" gives "a", "", "b".
std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = line.find(' ', start);
        fields.push_back(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    return fields;
}

// Up to 18 decimal digits, so the value always fits.
bool parseCount(const std::string& text, long long& out) {
    if (text.empty() || text.size() > 18) return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

bool parseDigest(const std::string& hex, const std::string& size, Digest& out) {
    // Takes exactly 64 hex digits in either case and stores them lower-cased, so the same digest
    // written in different cases parses to equal values.
    if (hex.size() != 64) return false;
    std::string lower;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    out.sha256 = lower;
    return parseCount(size, out.size);
}

// A URL as the configuration reader sees one: a non-empty word.
bool isWord(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == '\0') return false;
    }
    return true;
}

}  // namespace

bool Manifest::addFile(const std::string& url, const Digest& digest) {
    auto found = index_.find(url);
    // A repeated address is accepted only with an equal digest and is then not stored again, so
    // files holds each address once.
    if (found != index_.end()) return files[found->second].digest == digest;
    index_.emplace(url, files.size());
    files.push_back(ManifestFile{url, digest});
    return true;
}

const Digest* Manifest::find(const std::string& url) const {
    auto found = index_.find(url);
    // The pointer aims into the files vector and stays valid only while that vector is not
    // resized.
    return found == index_.end() ? nullptr : &files[found->second].digest;
}

bool parseManifest(const std::string& text, Manifest& out, std::string& error) {
    out = Manifest();
    bool sawConfig = false;
    std::size_t start = 0;
    int lineNumber = 0;
    // A final line end does not start another line, because the loop stops once start reaches the
    // end; "zephyr-manifest 1\n" is one line.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = "line " + std::to_string(lineNumber) + ": ";

        if (lineNumber == 1) {
            if (line != kHeader) {
                error = where + "not a zephyr-manifest 1 file";
                return false;
            }
            continue;
        }
        const std::vector<std::string> f = splitFields(line);
        // Each keyword needs its exact field count; anything else, including an empty line or a
        // doubled blank, falls through to the unknown-line error.
        if (f[0] == "config" && f.size() == 3) {
            if (sawConfig) {
                error = where + "a second config line";
                return false;
            }
            if (!parseDigest(f[1], f[2], out.config)) {
                error = where + "malformed config line";
                return false;
            }
            sawConfig = true;
        } else if (f[0] == "file" && f.size() == 4) {
            Digest digest;
            if (!parseDigest(f[1], f[2], digest) || !isWord(f[3])) {
                error = where + "malformed file line";
                return false;
            }
            if (!out.addFile(f[3], digest)) {
                error = where + "the address is listed twice with different content";
                return false;
            }
        } else if (f[0] == "expires" && f.size() == 2) {
            if (out.hasExpiry || !parseCount(f[1], out.expires)) {
                error = where + "malformed or repeated expires line";
                return false;
            }
            out.hasExpiry = true;
        } else {
            error = where + "unknown line";
            return false;
        }
    }
    // Only empty text reaches here with no lines, since any other text yields at least the header
    // line.
    if (lineNumber == 0) {
        error = "empty manifest";
        return false;
    }
    if (!sawConfig) {
        error = "no config line";
        return false;
    }
    return true;
}

// The order is fixed: config, then expires, then files, with a repeated identical file line kept
// once. The output therefore matches the parsed text byte for byte only when that text already had
// this shape and LF ends.
std::string writeManifest(const Manifest& manifest) {
    std::string out = std::string(kHeader) + "\n";
    out += "config " + manifest.config.sha256 + " " + std::to_string(manifest.config.size) + "\n";
    if (manifest.hasExpiry) out += "expires " + std::to_string(manifest.expires) + "\n";
    for (const ManifestFile& f : manifest.files)
        out += "file " + f.digest.sha256 + " " + std::to_string(f.digest.size) + " " + f.url + "\n";
    return out;
}

}  // namespace release
