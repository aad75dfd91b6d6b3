#pragma once

#include <string>

namespace release {

// The minisign public key (base64 line) that releases must be signed with,
// fixed when the program is built. Empty: an unsigned build, which verifies
// nothing. Tests set their own key (or none) with setReleaseKeyForTesting.
std::string releaseKey();
void setReleaseKeyForTesting(const std::string& key);

}  // namespace release
