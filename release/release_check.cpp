/*
 * Decides whether a fetched release matches its signed manifest. It checks the signature, then
 * parses the manifest, then checks expiry, the configuration digest and each listed address,
 * stopping at the first failure with its reason.
 */
#include "release/release_check.h"

#include "release/minisign.h"

namespace release {

bool checkRelease(const ReleaseInput& input, const std::string& publicKey, long long now,
                  Manifest& out, std::string& reason) {
    // Nothing of the manifest is looked at before its signature holds.
    const VerifyResult verified = verifySignature(input.manifest, input.signature, publicKey);
    if (verified != VerifyResult::Good) {
        reason = describe(verified);
        return false;
    }
    if (!parseManifest(input.manifest, out, reason)) return false;
    // The expiry second itself still passes: expires 1000 accepts now 1000 and rejects 1001.
    if (out.hasExpiry && now > out.expires) {
        reason = "the manifest has expired";
        return false;
    }
    if (out.config != input.config) {
        reason = "the server configuration differs from the manifest";
        return false;
    }
    // Manifest entries that no address uses are allowed.
    for (const std::string& address : input.addresses) {
        if (out.find(address) == nullptr) {
            reason = "no manifest entry for " + address;
            return false;
        }
    }
    return true;
}

}  // namespace release
