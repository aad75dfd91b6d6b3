/*
 * Parses minisign public keys and signature files and checks a message against them. Both parsers
 * split the text into lines and decode one base64 line into a fixed-size buffer. They then read a
 * two-byte algorithm tag, an 8-byte key id and the key or signature bytes from fixed offsets.
 * verifySignature runs both parsers, compares key ids and makes two Ed25519 checks through the
 * crypto layer. It returns the first failure as a VerifyResult, which describe turns into text.
 */
#include "release/minisign.h"

#include <cstring>
#include <vector>

#include "release/crypto.h"

namespace release {

namespace {

constexpr char kUntrustedPrefix[] = "untrusted comment:";
constexpr char kTrustedPrefix[] = "trusted comment: ";

bool decodeBase64(const std::string& text, unsigned char* out, std::size_t size) {
    return crypto::base64Decode(text, out, size);
}

// Splits into lines on LF, dropping a CR before it. A final line without a
// line end counts; an empty tail after the last line end does not.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool startsWith(const std::string& s, const char* prefix) {
    // A string shorter than the prefix compares unequal.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

bool parsePublicKey(const std::string& text, PublicKey& out) {
    std::vector<std::string> lines = splitLines(text);
    // Only a first line with the untrusted-comment prefix is dropped; exactly one line must
    // remain.
    if (!lines.empty() && startsWith(lines[0], kUntrustedPrefix)) lines.erase(lines.begin());
    if (lines.size() != 1) return false;
    // 42 bytes: the two-byte tag "Ed", an 8-byte key id, then the 32-byte Ed25519 key.
    unsigned char raw[42];
    if (!decodeBase64(lines[0], raw, sizeof raw)) return false;
    if (raw[0] != 'E' || raw[1] != 'd') return false;
    std::memcpy(out.keyId.data(), raw + 2, 8);
    std::memcpy(out.key.data(), raw + 10, 32);
    return true;
}

std::string keyIdText(const std::array<unsigned char, 8>& keyId) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Walks from the last byte to the first, so keyId[7] is the most significant. Bytes {0x01, 0,
    // ..., 0} give "0000000000000001", which is trimmed below to "1"; an all-zero id prints as
    // "0".
    for (int i = 7; i >= 0; --i) {
        out += digits[keyId[i] >> 4];
        out += digits[keyId[i] & 0x0f];
    }
    // minisign prints the number without leading zeros.
    const std::size_t first = out.find_first_not_of('0');
    return first == std::string::npos ? "0" : out.substr(first);
}

bool parseSignature(const std::string& text, Signature& out) {
    const std::vector<std::string> lines = splitLines(text);
    // Exactly four lines: a trailing line end is fine, but a blank fifth line fails.
    if (lines.size() != 4) return false;
    if (!startsWith(lines[0], kUntrustedPrefix) || !startsWith(lines[2], kTrustedPrefix)) return false;
    // 74 bytes: the tag, the 8-byte key id and the 64-byte signature.
    unsigned char raw[74];
    if (!decodeBase64(lines[1], raw, sizeof raw)) return false;
    if (raw[0] != 'E' || (raw[1] != 'D' && raw[1] != 'd')) return false;
    out.prehashed = raw[1] == 'D';
    std::memcpy(out.keyId.data(), raw + 2, 8);
    std::memcpy(out.signature.data(), raw + 10, 64);
    // Keeps the text after the prefix and its blank, which is exactly what the global signature
    // covers.
    out.trustedComment = lines[2].substr(std::strlen(kTrustedPrefix));
    return decodeBase64(lines[3], out.globalSignature.data(), out.globalSignature.size());
}

VerifyResult verifySignature(const std::string& message, const std::string& signatureFile,
                             const std::string& publicKey) {
    PublicKey key;
    if (!parsePublicKey(publicKey, key)) return VerifyResult::MalformedKey;
    Signature sig;
    if (!parseSignature(signatureFile, sig)) return VerifyResult::MalformedSignature;
    // Key ids are compared before any signature check, so a signature by another key never reaches
    // Ed25519.
    if (sig.keyId != key.keyId) return VerifyResult::WrongKey;

    bool checked;
    if (sig.prehashed) {
        const std::array<unsigned char, 64> digest = crypto::blake2b512(message.data(), message.size());
        checked = crypto::ed25519Verify(sig.signature.data(), digest.data(), digest.size(),
                                        key.key.data());
    } else {
        checked = crypto::ed25519Verify(sig.signature.data(), message.data(), message.size(),
                                        key.key.data());
    }
    if (!checked) return VerifyResult::BadSignature;

    // The global signature covers the 64 signature bytes followed by the trusted comment, so an
    // altered comment fails here even when the message signature holds.
    std::string global(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
    global += sig.trustedComment;
    if (!crypto::ed25519Verify(sig.globalSignature.data(), global.data(), global.size(),
                               key.key.data()))
        return VerifyResult::BadTrustedComment;
    return VerifyResult::Good;
}

const char* describe(VerifyResult result) {
    switch (result) {
        case VerifyResult::Good: return "signature verified";
        case VerifyResult::MalformedKey: return "the public key is not a minisign public key";
        case VerifyResult::MalformedSignature: return "the signature file is missing or malformed";
        case VerifyResult::WrongKey: return "signed with another key";
        case VerifyResult::BadSignature: return "the signature does not match the manifest";
        case VerifyResult::BadTrustedComment: return "the trusted comment does not match its signature";
    }
    // Reached only for a value outside the enumeration.
    return "unknown";
}

}  // namespace release
