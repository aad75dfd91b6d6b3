#include <openssl/evp.h>

#include "release/crypto.h"

namespace release {
namespace crypto {

namespace {
EVP_MD_CTX* contextOf(Sha256State& state) { return static_cast<EVP_MD_CTX*>(state.context); }
}  // namespace

void sha256Init(Sha256State& state) {
    sha256Free(state);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context != nullptr && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context);
        context = nullptr;
    }
    state.context = context;
}

// A state whose set-up failed digests nothing and yields all zeros, which no
// listed digest equals.
void sha256Update(Sha256State& state, const void* data, std::size_t size) {
    if (contextOf(state) != nullptr) EVP_DigestUpdate(contextOf(state), data, size);
}

std::array<unsigned char, 32> sha256Final(Sha256State& state) {
    std::array<unsigned char, 32> digest{};
    if (contextOf(state) != nullptr) EVP_DigestFinal_ex(contextOf(state), digest.data(), nullptr);
    return digest;
}

void sha256Free(Sha256State& state) {
    EVP_MD_CTX_free(contextOf(state));
    state.context = nullptr;
}

}  // namespace crypto
}  // namespace release
