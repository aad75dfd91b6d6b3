#pragma once

// minisign public keys and signatures (Ed25519), parsed and checked with
// libsodium. Only the formats the minisign tool writes are accepted.

#include <array>
#include <string>

namespace release {

struct PublicKey {
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 32> key{};
};

// Accepts the base64 line of a .pub file, or the whole file (its untrusted
// comment line is skipped). False for anything else.
bool parsePublicKey(const std::string& text, PublicKey& out);

// The key id as minisign prints it: upper-case hex, most significant byte
// first, without leading zeros.
std::string keyIdText(const std::array<unsigned char, 8>& keyId);

struct Signature {
    bool prehashed = false;  // "ED": signs BLAKE2b-512 of the message; "Ed": the message itself
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 64> signature{};
    std::string trustedComment;
    std::array<unsigned char, 64> globalSignature{};
};

// Parses the four lines of a .minisig file (LF or CR LF line ends).
bool parseSignature(const std::string& text, Signature& out);

enum class VerifyResult {
    Good,
    MalformedKey,
    MalformedSignature,
    WrongKey,             // signed by another key (the key ids differ)
    BadSignature,         // the message does not match its signature
    BadTrustedComment,    // the trusted comment does not match its signature
};

// Checks, in minisign's order: the formats, the key id, the signature over the
// message, then the global signature over the signature and trusted comment.
VerifyResult verifySignature(const std::string& message, const std::string& signatureFile,
                             const std::string& publicKey);

const char* describe(VerifyResult result);

}  // namespace release
