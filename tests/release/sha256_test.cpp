/*
 * Checks the SHA-256 helpers: a digest must come out the same whether the input is given at once
 * or in pieces, and hashStoredFile must turn a file as stored on disk back into the bytes that
 * were served before hashing it. In text mode the rows expect CR LF to read as LF, a lone CR to
 * stay, and a bare LF to make the file unreadable. Binary mode hashes the stored bytes unchanged.
 * An expected size makes a file that cannot have that size unreadable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "release/sha256.h"
#include "support/temp_dir.h"

namespace {

TEST(Sha256Test, KnownDigestInAnyPieces) {
    // The standard test vector: the SHA-256 digest of "abc".
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(abc, release::sha256Hex("abc"));
    release::Sha256 pieces;
    pieces.update("a", 1);
    pieces.update("bc", 2);
    // size() counts every byte fed so far, 1 + 2 = 3.
    EXPECT_EQ(3, pieces.size());
    EXPECT_EQ(abc, pieces.finishHex());
}

// A stored file read back as the updater wrote it gives the served bytes.
TEST(Sha256Test, StoredTextFileReadsBackAsServed) {
    testsupport::TempDir dir;
    // A CR LF pair split across the reader's 64 KiB chunks.
    std::string longStored(65535, 'x');
    longStored += "\r\nend";
    std::string longServed(65535, 'x');
    longServed += "\nend";
    struct Case {
        const char* name;
        std::string stored;
        bool textMode;
        bool readable;
        std::string served;
    };
    const std::vector<Case> cases = {
        {"text line ends", "a\r\nb\r\n", true, true, "a\nb\n"},
        {"served CR LF stored as CR CR LF", "a\r\r\n", true, true, "a\r\n"},
        {"lone CR kept, also at the end", "a\rb\r", true, true, "a\rb\r"},
        {"pair across chunks", longStored, true, true, longServed},
        {"bare line feed was not written in text mode", "a\nb", true, false, ""},
        {"binary as stored", std::string("a\r\n\n\x1a\0", 6), false, true,
         std::string("a\r\n\n\x1a\0", 6)},
        {"empty", "", true, true, ""},
    };
    for (const Case& c : cases) {
        dir.write("f", c.stored);
        const release::StoredContent got =
            release::hashStoredFile(TextString(dir.file("f").c_str()), c.textMode);
        EXPECT_EQ(c.readable, got.readable) << c.name;
        if (!c.readable) continue;
        EXPECT_EQ(release::sha256Hex(c.served), got.sha256) << c.name;
        EXPECT_EQ(static_cast<long long>(c.served.size()), got.size) << c.name;
    }
    EXPECT_FALSE(release::hashStoredFile(TextString(dir.file("missing").c_str()), false).readable);

    // Given the size to expect, a file that cannot have it is not read through.
    dir.write("f", "a\r\nb");
    const TextString f(dir.file("f").c_str());
    // "a\r\nb" is 4 bytes on disk and serves as 3 in text mode, so only 3 matches there; 2 and 5
    // are refused.
    EXPECT_TRUE(release::hashStoredFile(f, true, 3).readable);
    EXPECT_FALSE(release::hashStoredFile(f, true, 2).readable);
    EXPECT_FALSE(release::hashStoredFile(f, true, 5).readable);
    // Binary mode keeps the bytes unchanged, so only the stored size of 4 is accepted.
    EXPECT_TRUE(release::hashStoredFile(f, false, 4).readable);
    EXPECT_FALSE(release::hashStoredFile(f, false, 3).readable);
}

}  // namespace
