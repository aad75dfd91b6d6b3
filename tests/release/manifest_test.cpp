/*
 * Checks the release manifest text format. A manifest built in memory must survive writeManifest
 * followed by parseManifest unchanged, and a table of texts shows which ones parseManifest accepts
 * and which it refuses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "release/manifest.h"

namespace {

// 64 hex characters, the length of a SHA-256 digest in hex.
const std::string kHashA(64, 'a');
const std::string kHashB(64, 'b');

// The round trip covers the config digest, an expiry, a file of size zero and lookups by address;
// find returns null for an address that is not listed.
TEST(ManifestTest, ParsesWhatItWrites) {
    release::Manifest m;
    m.config = {kHashA, 120};
    m.hasExpiry = true;
    m.expires = 1900000000;
    ASSERT_TRUE(m.addFile("http://h/a.bsp", {kHashB, 0}));
    ASSERT_TRUE(m.addFile("http://h/b.txt", {kHashA, 7}));
    const std::string text = release::writeManifest(m);

    release::Manifest back;
    std::string error;
    ASSERT_TRUE(release::parseManifest(text, back, error)) << error;
    EXPECT_EQ(m.config, back.config);
    EXPECT_TRUE(back.hasExpiry);
    EXPECT_EQ(1900000000, back.expires);
    ASSERT_EQ(2u, back.files.size());
    ASSERT_NE(nullptr, back.find("http://h/b.txt"));
    EXPECT_EQ((release::Digest{kHashA, 7}), *back.find("http://h/b.txt"));
    EXPECT_EQ(nullptr, back.find("http://h/c.txt"));
}

// Taken together, the cases require the "zephyr-manifest 1" head line and exactly one config line,
// and accept CR LF and a missing final line end. A hash must be exactly 64 hex characters of
// either case, and a size must be a non-negative number of limited length. Fields are separated by
// single blanks, and blank or unknown lines are refused. A repeated address passes only when its
// digest is the same, and expires may appear once, as a number.
TEST(ManifestTest, AcceptsOnlyWellFormedManifests) {
    const std::string head = "zephyr-manifest 1\n";
    const std::string config = "config " + kHashA + " 12\n";
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"minimal", head + config, true},
        {"CR LF, no final line end", "zephyr-manifest 1\r\nconfig " + kHashA + " 12", true},
        {"upper-case hex", head + "config " + std::string(64, 'F') + " 12\n", true},
        {"same address twice, same content",
         head + config + "file " + kHashB + " 3 http://x/a\nfile " + kHashB + " 3 http://x/a\n", true},
        {"empty", "", false},
        {"wrong version", "zephyr-manifest 2\n" + config, false},
        {"no config line", head + "file " + kHashB + " 3 http://x/a\n", false},
        {"two config lines", head + config + config, false},
        {"short hash", head + "config " + kHashA.substr(1) + " 12\n", false},
        {"non-hex hash", head + "config " + std::string(64, 'g') + " 12\n", false},
        {"negative size", head + "config " + kHashA + " -12\n", false},
        {"size too long", head + "config " + kHashA + " 1234567890123456789\n", false},
        {"two blanks", head + "config  " + kHashA + " 12\n", false},
        {"file line without address", head + config + "file " + kHashB + " 3\n", false},
        {"address with a blank", head + config + "file " + kHashB + " 3 http://x/a b\n", false},
        {"same address, other content",
         head + config + "file " + kHashB + " 3 http://x/a\nfile " + kHashA + " 3 http://x/a\n", false},
        {"expires not a number", head + config + "expires soon\n", false},
        {"expires twice", head + config + "expires 5\nexpires 6\n", false},
        {"unknown line", head + config + "signer me\n", false},
        {"blank line", head + config + "\n", false},
    };
    for (const Case& c : cases) {
        release::Manifest m;
        std::string error;
        EXPECT_EQ(c.ok, release::parseManifest(c.text, m, error)) << c.name << ": " << error;
    }
}

}  // namespace
