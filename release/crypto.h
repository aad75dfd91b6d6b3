#pragma once

// The few primitives signed releases need, from libsodium. Where the target
// has no libsodium (a cross build) the unavailable variant is linked instead:
// every check fails there, so only an unsigned build can use it.

#include <array>
#include <cstddef>
#include <string>

namespace release {
namespace crypto {

// False when this build has no cryptography.
bool available();

// SHA-256 in pieces. The state is opaque storage large enough for any backend.
struct Sha256State {
    alignas(16) unsigned char bytes[128];
};
void sha256Init(Sha256State& state);
void sha256Update(Sha256State& state, const void* data, std::size_t size);
std::array<unsigned char, 32> sha256Final(Sha256State& state);

std::array<unsigned char, 64> blake2b512(const void* data, std::size_t size);

// Ed25519: true when `signature` is `key`'s signature of the message.
bool ed25519Verify(const unsigned char* signature, const void* message, std::size_t size,
                   const unsigned char* key);

// Standard base64 with padding, decoded to exactly `size` bytes.
bool base64Decode(const std::string& text, unsigned char* out, std::size_t size);

}  // namespace crypto
}  // namespace release
