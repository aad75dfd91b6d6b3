// SHA-256 from libsodium, where the build has no OpenSSL to take it from.

#include <sodium.h>

#include <mutex>

#include "release/crypto.h"

namespace release {
namespace crypto {

namespace {

crypto_hash_sha256_state& stateOf(Sha256State& state) {
    // The crypto layer's opaque state buffer must be large enough to hold libsodium's state, which
    // is then used in place.
    static_assert(sizeof(crypto_hash_sha256_state) <= sizeof(Sha256State::bytes),
                  "opaque SHA-256 state too small");
    return *reinterpret_cast<crypto_hash_sha256_state*>(state.bytes);
}

}  // namespace

void sha256Init(Sha256State& state) {
    static std::once_flag once;
    // sodium_init runs once per process, when the first hash starts, and its result is ignored.
    std::call_once(once, [] { (void)sodium_init(); });
    crypto_hash_sha256_init(&stateOf(state));
}

void sha256Update(Sha256State& state, const void* data, std::size_t size) {
    crypto_hash_sha256_update(&stateOf(state), static_cast<const unsigned char*>(data), size);
}

std::array<unsigned char, 32> sha256Final(Sha256State& state) {
    std::array<unsigned char, 32> digest{};
    // Finalizing writes all 32 digest bytes into the zeroed array.
    crypto_hash_sha256_final(&stateOf(state), digest.data());
    return digest;
}

}  // namespace crypto
}  // namespace release
