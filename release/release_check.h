#pragma once

// Whether a release as fetched from the server is the one its publisher
// signed: the signature over the manifest, the manifest's expiry, and the
// configuration's own bytes and file addresses against the manifest.

#include <string>
#include <vector>

#include "release/manifest.h"

namespace release {

struct ReleaseInput {
    std::string manifest;           // release.manifest as served
    std::string signature;          // release.manifest.minisig as served
    Digest config;                  // of serverconfig.cfg as served
    std::vector<std::string> addresses;  // every file address the configuration lists
};

// True when the release is trusted; `out` then holds the manifest. Otherwise
// `reason` says why not (for tools and tests; the updater prints one fixed line).
bool checkRelease(const ReleaseInput& input, const std::string& publicKey, long long now,
                  Manifest& out, std::string& reason);

}  // namespace release
