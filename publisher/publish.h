#pragma once

// The publisher's side of signed releases: building release.manifest for a
// server folder, and checking a server folder as a player's updater sees it.

#include <ostream>
#include <string>

namespace publisher {

// Where a release lives. `releaseDir` holds serverconfig.cfg (and receives
// release.manifest); a file address `baseUrl` + rest is served from
// `serverDir` + rest.
struct ServerLayout {
    std::string releaseDir;
    std::string baseUrl;
    std::string serverDir;
};

// The server file an address is served from, or empty when the address is
// not below the base URL or its rest is not a plain path (no "..", "%", "?",
// "#", "\" or empty segment).
std::string serverFileFor(const ServerLayout& layout, const std::string& url);

struct ManifestRequest {
    ServerLayout layout;
    bool hasExpiry = false;
    long long expires = 0;       // unix seconds
    std::string signingKey;      // a minisign secret key file; empty: do not sign
    std::string trustedComment;  // for the signature
};

// Reads a whole file as bytes; false when it cannot be read.
bool readWhole(const std::string& path, std::string& out);

// Writes releaseDir/release.manifest (and, with a key, release.manifest.minisig
// by running minisign). Problems go to `err`, one a line. Returns the exit
// status: 0 done, 1 failed.
int makeManifest(const ManifestRequest& request, std::ostream& out, std::ostream& err);

struct CheckRequest {
    ServerLayout layout;
    std::string publicKey;  // a .pub file's content or its base64 line; empty: signature not checked
    long long now = 0;      // unix seconds, for the expiry
};

// Prints one line per problem ("serverconfig.cfg:<line>: ...") and per warning
// to `out`. Returns 0 when there is no problem (warnings allowed), 1 otherwise.
int checkServer(const CheckRequest& request, std::ostream& out);

}  // namespace publisher
