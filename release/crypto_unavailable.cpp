#include "release/crypto.h"

namespace release {
namespace crypto {

// A build without libsodium: nothing hashes or verifies, so no signed release
// and no file can ever match. The build refuses a release key in this case.

bool available() { return false; }
void sha256Init(Sha256State&) {}
void sha256Update(Sha256State&, const void*, std::size_t) {}
std::array<unsigned char, 32> sha256Final(Sha256State&) { return {}; }
std::array<unsigned char, 64> blake2b512(const void*, std::size_t) { return {}; }
bool ed25519Verify(const unsigned char*, const void*, std::size_t, const unsigned char*) { return false; }
bool base64Decode(const std::string&, unsigned char*, std::size_t) { return false; }

}  // namespace crypto
}  // namespace release
