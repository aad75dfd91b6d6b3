/*
 * Implements the release crypto primitives with libsodium: unkeyed BLAKE2b-512 through
 * crypto_generichash, detached Ed25519 verification, and padded standard base64 decoding. Each
 * entry point first runs sodium_init, once for the whole process through call_once.
 */
#include <sodium.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "release/crypto.h"

namespace release {
namespace crypto {

namespace {

// libsodium's one-time set-up. It fails only without a usable random source,
// which verification and hashing do not need.
void ensureSodium() {
    static std::once_flag once;
    static int result = 0;
    std::call_once(once, [] { result = sodium_init(); });
    (void)result;
}

}  // namespace

bool available() { return true; }

std::array<unsigned char, 64> blake2b512(const void* data, std::size_t size) {
    ensureSodium();
    std::array<unsigned char, 64> digest{};
    crypto_generichash(digest.data(), digest.size(), static_cast<const unsigned char*>(data), size,
                       nullptr, 0);
    return digest;
}

bool ed25519Verify(const unsigned char* signature, const void* message, std::size_t size,
                   const unsigned char* key) {
    ensureSodium();
    return crypto_sign_verify_detached(signature, static_cast<const unsigned char*>(message), size,
                                       key) == 0;
}

bool base64Decode(const std::string& text, unsigned char* out, std::size_t size) {
    ensureSodium();
    // The buffer holds text.size() + 1 bytes, more than any base64 text decodes to, so decoding
    // has room before the length checks.
    std::vector<unsigned char> buffer(text.size() + 1);
    std::size_t decoded = 0;
    const char* end = nullptr;
    if (sodium_base642bin(buffer.data(), buffer.size(), text.data(), text.size(), nullptr,
                          &decoded, &end, sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    // Trailing unparsed characters or a decoded length other than size fail, and out is written
    // only on success.
    if (end != text.data() + text.size() || decoded != size) return false;
    std::memcpy(out, buffer.data(), size);
    return true;
}

}  // namespace crypto
}  // namespace release
