#pragma once

#include <atomic>

#include "core/text_string.h"
#include "release/manifest.h"

enum class ReleaseTrust {
    Unsigned,  // this build has no release key: nothing is verified
    Trusted,   // the manifest is signed with the build's key and covers the configuration
    Refused,
};

// In a build with a release key: fetches "release.manifest" and its signature
// from `baseUrl` into `folder` (with the shared transfer settings, capped) and
// checks them against the build's key, the configuration already fetched into
// `folder` and every file address it lists. Prints nothing. On Trusted,
// `manifest` holds what each file must be.
ReleaseTrust verifyServerRelease(const TextString& baseUrl, const TextString& folder,
                                 release::Manifest& manifest,
                                 const std::atomic<bool>* stop = nullptr);

// The caps of the two release files.
constexpr long long kManifestCap = 8LL * 1024 * 1024;
constexpr long long kSignatureCap = 64LL * 1024;
