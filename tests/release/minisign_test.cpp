// Signatures made by the real minisign program, checked by the updater's verifier.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "release/minisign.h"
#include "support/minisign_tool.h"

namespace {

using release::VerifyResult;

// Replaces each "\n" with "\r\n" and leaves any "\r" already present, so "a\nb\n" becomes
// "a\r\nb\r\n"; the CR LF row uses it to show that a signature file saved with those line ends
// still verifies.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Replaces the text of the trusted comment line, leaving its signature.
std::string withTrustedComment(const std::string& sig, const std::string& comment) {
    const std::string prefix = "\ntrusted comment: ";
    // The signature must contain the prefix; start is the first character of the comment text and
    // end is the newline after it, so that newline and everything following it are kept unchanged.
    const std::size_t start = sig.find(prefix) + prefix.size();
    const std::size_t end = sig.find('\n', start);
    return sig.substr(0, start) + comment + sig.substr(end);
}

TEST(MinisignTest, VerifiesOnlyTheSignedMessageWithItsKeyAndComment) {
    const testsupport::MinisignKey key;
    const testsupport::MinisignKey other;
    const std::string message = "zephyr-manifest 1\nconfig 00 1\n";
    // Both signatures cover the same message, key and trusted comment; the second comes from the
    // call with the extra true argument and is the one the rows label legacy.
    const std::string prehashed = key.sign(message, "release 1.2");
    const std::string legacy = key.sign(message, "release 1.2", true);

    struct Case {
        const char* name;
        std::string message;
        std::string signature;
        std::string publicKey;
        VerifyResult expected;
    };
    std::string flipped = message;
    // Flipping the lowest bit of byte 5 turns "zephyr" into "zephys", so the length stays the same
    // and only the content differs.
    flipped[5] ^= 1;
    // Four rows are accepted forms, then come altered messages, a changed trusted comment, another
    // key, three malformed signatures and two malformed keys; "signature line missing" keeps only
    // the first line of the signature, including its newline.
    const std::vector<Case> cases = {
        {"prehashed", message, prehashed, key.publicLine(), VerifyResult::Good},
        {"legacy", message, legacy, key.publicLine(), VerifyResult::Good},
        {"whole .pub file as key", message, prehashed, key.publicFile(), VerifyResult::Good},
        {"CR LF line ends", message, crlf(prehashed), key.publicLine(), VerifyResult::Good},
        {"one byte of the message changed", flipped, prehashed, key.publicLine(),
         VerifyResult::BadSignature},
        {"legacy, one byte changed", flipped, legacy, key.publicLine(), VerifyResult::BadSignature},
        {"message cut", message.substr(0, message.size() - 1), prehashed, key.publicLine(),
         VerifyResult::BadSignature},
        {"trusted comment changed", message, withTrustedComment(prehashed, "release 9.9"),
         key.publicLine(), VerifyResult::BadTrustedComment},
        {"another key", message, other.sign(message), key.publicLine(), VerifyResult::WrongKey},
        {"empty signature", message, "", key.publicLine(), VerifyResult::MalformedSignature},
        {"signature line missing", message, prehashed.substr(0, prehashed.find('\n') + 1),
         key.publicLine(), VerifyResult::MalformedSignature},
        {"public key given as signature", message, key.publicFile(), key.publicLine(),
         VerifyResult::MalformedSignature},
        {"empty key", message, prehashed, "", VerifyResult::MalformedKey},
        {"key with junk after it", message, prehashed, key.publicLine() + "AA",
         VerifyResult::MalformedKey},
    };
    // The failure message calls verifySignature a second time only to print describe() of the
    // actual result next to the row name.
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, release::verifySignature(c.message, c.signature, c.publicKey))
            << c.name << ": " << release::describe(release::verifySignature(c.message, c.signature,
                                                                             c.publicKey));
    }
}

TEST(MinisignTest, KeyIdReadsAsMinisignPrintsIt) {
    const testsupport::MinisignKey key;
    release::PublicKey parsed;
    ASSERT_TRUE(release::parsePublicKey(key.publicFile(), parsed));
    // "untrusted comment: minisign public key <ID>"
    const std::string file = key.publicFile();
    // Skipping "key " (4 characters) leaves the rest of the first line, which is the id as the
    // .pub file shows it.
    const std::size_t start = file.find("key ") + 4;
    const std::string id = file.substr(start, file.find('\n', start) - start);
    EXPECT_EQ(id, release::keyIdText(parsed.keyId));
    // One key in sixteen has a leading zero digit, which minisign leaves out.
    EXPECT_EQ("801B6DBC4A41005", release::keyIdText({0x05, 0x10, 0xA4, 0xC4, 0xDB, 0xB6, 0x01, 0x08}));
    // An id of zero still prints one digit, so the text is never empty.
    EXPECT_EQ("0", release::keyIdText({}));
}

}  // namespace
