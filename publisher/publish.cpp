/*
 * Implements the two publisher commands over a release folder. Both start from scanConfig's
 * reading of serverconfig.cfg. Both map each listed address to a file under serverDir with
 * serverFileFor and hash its stored bytes through digestOf. makeManifest stops at the first
 * failing stage, writes release.manifest only when every address resolves, then may run minisign
 * on it. checkServer keeps going, printing and counting every problem with its configuration line,
 * and compares files with the manifest only when that manifest parses.
 */
#include "publisher/publish.h"

#include <fstream>
#include <map>
#include <sstream>

#include "core/text_string.h"
#include "net/update_files.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "publisher/config_scan.h"
#include "release/manifest.h"
#include "release/minisign.h"
#include "release/sha256.h"
#include "update/safe_path.h"

namespace publisher {

namespace {

const char* const kConfigName = "serverconfig.cfg";

std::string joinPath(const std::string& dir, const std::string& name) {
    // An empty dir yields the bare name, relative to the working directory, and a trailing slash
    // is not doubled.
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}


bool writeWhole(const std::string& path, const std::string& bytes) {
    // The file is truncated first. A failure to open, write or close sets the stream's fail or bad
    // bit, which the returned check reads.
    std::ofstream outFile(path, std::ios::binary | std::ios::trunc);
    outFile << bytes;
    outFile.close();
    return !outFile.fail();
}

// The digest of a file as the server sends it: its bytes as stored.
bool digestOf(const std::string& path, release::Digest& out) {
    // A path that is not a regular file counts as unreadable, like a missing one.
    if (!platform::isRegularFile(TextString(path.c_str()))) return false;
    const release::StoredContent content = release::hashStoredFile(TextString(path.c_str()), false);
    if (!content.readable) return false;
    out.sha256 = content.sha256;
    out.size = content.size;
    return true;
}

// where(12) gives "serverconfig.cfg:12: ", the prefix of every line-tied message.
std::string where(int line) { return std::string(kConfigName) + ":" + std::to_string(line) + ": "; }

}  // namespace

bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    // An empty file still succeeds; only an open failure or a hard read error (badbit) gives
    // false.
    return !in.bad();
}

std::string serverFileFor(const ServerLayout& layout, const std::string& url) {
    std::string base = layout.baseUrl;
    if (base.empty()) return std::string();
    if (base.back() != '/') base += '/';
    if (url.compare(0, base.size(), base) != 0) return std::string();
    const std::string rest = url.substr(base.size());
    // These characters are refused rather than decoded, so the rest maps byte for byte onto a path
    // under serverDir.
    if (rest.empty() || rest.find_first_of("%?#\\") != std::string::npos) return std::string();
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = rest.find('/', start);
        const std::string segment = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Each '/'-separated segment is checked: "a//b", a trailing "/", "./x" and "../x" each
        // give an empty result.
        if (segment.empty() || segment == "." || segment == "..") return std::string();
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return joinPath(layout.serverDir, rest);
}

int makeManifest(const ManifestRequest& request, std::ostream& out, std::ostream& err) {
    const ServerLayout& layout = request.layout;
    const std::string configPath = joinPath(layout.releaseDir, kConfigName);
    const ConfigScan scan = scanConfig(TextString(configPath.c_str()));
    if (!scan.readable) {
        err << configPath << ": cannot be read" << std::endl;
        return 1;
    }
    if (!scan.complete) {
        err << where(scan.damagedLine) << "the configuration is damaged: a list ends before its -5 marker"
            << std::endl;
        return 1;
    }

    release::Manifest manifest;
    if (!digestOf(configPath, manifest.config)) {
        err << configPath << ": cannot be read" << std::endl;
        return 1;
    }
    manifest.hasExpiry = request.hasExpiry;
    manifest.expires = request.expires;
    int failures = 0;
    for (const ScannedEntry& e : scan.files) {
        // An address listed under several entries is hashed once, from its first entry; later ones
        // are skipped.
        if (manifest.find(e.url) != nullptr) continue;  // listed once per address
        const std::string file = serverFileFor(layout, e.url);
        release::Digest digest;
        if (file.empty()) {
            err << where(e.line) << e.url << " is not below " << layout.baseUrl << std::endl;
            ++failures;
        } else if (!digestOf(file, digest)) {
            err << where(e.line) << "missing file " << file << " for " << e.url << std::endl;
            ++failures;
        } else {
            manifest.addFile(e.url, digest);
        }
    }
    // Every entry is reported before giving up, and no manifest is written when any entry failed.
    if (failures > 0) return 1;

    const std::string manifestPath = joinPath(layout.releaseDir, "release.manifest");
    if (!writeWhole(manifestPath, release::writeManifest(manifest))) {
        err << manifestPath << ": cannot be written" << std::endl;
        return 1;
    }
    out << "wrote " << manifestPath << " (" << manifest.files.size() << " files)" << std::endl;

    if (request.signingKey.empty()) {
        out << "sign it with: minisign -S -s <secret key> -m " << manifestPath
            << " -t \"<release note>\"" << std::endl;
        return 0;
    }
    const std::string comment =
        request.trustedComment.empty() ? "zephyr release" : request.trustedComment;
    // The arguments reach minisign as a list without a shell, so a comment with blanks or quotes
    // arrives as one argument. A negative status means it could not be started or did not exit
    // normally.
    const int signedStatus = platform::runProgram(
        {"minisign", "-S", "-s", request.signingKey, "-m", manifestPath, "-t", comment});
    if (signedStatus != 0) {
        err << "minisign could not sign " << manifestPath
            << (signedStatus < 0 ? " (is minisign installed?)" : "") << std::endl;
        return 1;
    }
    out << "wrote " << manifestPath << ".minisig" << std::endl;
    return 0;
}

int checkServer(const CheckRequest& request, std::ostream& out) {
    const ServerLayout& layout = request.layout;
    int problems = 0;
    // Each problem is printed at once and counted; the count alone decides the exit status.
    auto problem = [&](const std::string& text) {
        out << text << std::endl;
        ++problems;
    };

    const std::string configPath = joinPath(layout.releaseDir, kConfigName);
    const ConfigScan scan = scanConfig(TextString(configPath.c_str()));
    // An unreadable configuration is the only problem that ends the check early.
    if (!scan.readable) {
        problem(configPath + ": cannot be read");
        return 1;
    }
    // A damaged configuration is reported, and checking goes on with the entries read before the
    // damage.
    if (!scan.complete)
        problem(where(scan.damagedLine) +
                "damaged list: the configuration ends or holds something else before the -5 marker");

    // The manifest, when there is one to compare with.
    release::Manifest manifest;
    bool haveManifest = false;
    const std::string manifestPath = joinPath(layout.releaseDir, "release.manifest");
    std::string manifestText;
    // Without a usable manifest, haveManifest stays false, so the entries are later checked only
    // against the server files.
    if (!readWhole(manifestPath, manifestText)) {
        problem("release.manifest: missing");
    } else {
        std::string error;
        if (!release::parseManifest(manifestText, manifest, error)) {
            problem("release.manifest: " + error);
        } else {
            haveManifest = true;
            release::Digest config;
            if (!digestOf(configPath, config) || config != manifest.config)
                problem("release.manifest: the config line does not match serverconfig.cfg");
            // An expiry equal to now does not count as expired.
            if (manifest.hasExpiry && request.now > manifest.expires)
                problem("release.manifest: expired");
        }
    }
    if (!request.publicKey.empty()) {
        std::string signature;
        readWhole(manifestPath + ".minisig", signature);
        const release::VerifyResult verified =
            release::verifySignature(manifestText, signature, request.publicKey);
        if (verified != release::VerifyResult::Good)
            problem(std::string("release.manifest.minisig: ") + release::describe(verified));
    }

    // Each entry as the updater would take it.
    std::map<std::string, const ScannedEntry*> firstForPath;
    for (const ScannedEntry& e : scan.files) {
        // An unsafe path is reported, and the entry's address is still checked.
        if (!isSafeRelativePath(TextString(e.path.c_str())))
            problem(where(e.line) + "unsafe path " + e.path + ": the updater refuses it");
        const std::string file = serverFileFor(layout, e.url);
        release::Digest digest;
        if (file.empty()) {
            problem(where(e.line) + e.url + " is not below " + layout.baseUrl);
        } else if (!digestOf(file, digest)) {
            problem(where(e.line) + "missing file " + file + " for " + e.url);
        } else if (haveManifest) {
            const release::Digest* listed = manifest.find(e.url);
            if (listed == nullptr)
                problem(where(e.line) + e.url + " has no line in release.manifest");
            else if (*listed != digest)
                problem(where(e.line) + file + " differs from its line in release.manifest");
        }
        auto first = firstForPath.emplace(e.path, &e);
        if (!first.second && e.version > first.first->second->version) {
            out << where(first.first->second->line) << "warning: " << e.path
                << " is listed first under version " << formatVersion(first.first->second->version)
                << ", but line " << e.line << " lists it under the later version "
                << formatVersion(e.version) << "; the updater keeps the first entry for a path"
                << std::endl;
        }
    }

    out << (problems == 0 ? "no problems" : std::to_string(problems) + " problem(s)") << std::endl;
    return problems == 0 ? 0 : 1;
}

}  // namespace publisher
