// SHA-256 from OpenSSL's libcrypto where the build has it: it uses the
// processor's SHA instructions and hashes a large download several times as
// fast as libsodium's portable code (about 840 against 120 MB/s here), which
// decides how long a signed 1 GiB update takes. The plain context functions
// keep the state a copyable value; OpenSSL 3 marks them deprecated, not gone.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <openssl/sha.h>

#include "release/crypto.h"

namespace release {
namespace crypto {

namespace {

SHA256_CTX& contextOf(Sha256State& state) {
    static_assert(sizeof(SHA256_CTX) <= sizeof(Sha256State::bytes), "opaque SHA-256 state too small");
    return *reinterpret_cast<SHA256_CTX*>(state.bytes);
}

}  // namespace

void sha256Init(Sha256State& state) { SHA256_Init(&contextOf(state)); }

void sha256Update(Sha256State& state, const void* data, std::size_t size) {
    SHA256_Update(&contextOf(state), data, size);
}

std::array<unsigned char, 32> sha256Final(Sha256State& state) {
    std::array<unsigned char, 32> digest{};
    SHA256_Final(digest.data(), &contextOf(state));
    return digest;
}

}  // namespace crypto
}  // namespace release
