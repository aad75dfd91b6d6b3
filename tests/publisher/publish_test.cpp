// The publisher's tool on real server folders, with keys and signatures made
// by the real minisign program.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "publisher/publish.h"
#include "release/manifest.h"
#include "release/release_check.h"
#include "release/sha256.h"
#include "support/minisign_tool.h"
#include "support/temp_dir.h"

namespace {

// The base URL that every listed address is built from; the check reports an address that does not
// start with it as not below it.
const char* const kBase = "http://updates.example.org/zephyr/";

// A server folder: srv/zephyr/1/serverconfig.cfg and the files it lists.
class PublishTest : public ::testing::Test {
protected:
    // The a.bsp content is built with an explicit length of 6 so that its NUL byte is kept; the
    // signed-manifest test expects exactly 6 bytes for it (M, A, P, NUL, CR, LF).
    PublishTest() {
        dir_.write("srv/zephyr/1/files/a.bsp", std::string("MAP\0\r\n", 6));
        dir_.write("srv/zephyr/1/files/readme.txt", "readme\n");
        dir_.write("srv/zephyr/1/files/old.bsp", "old map");
        writeConfig({"1.1 " + std::string(kBase) + "1/files/a.bsp maps\\a.bsp",       // line 7
                     "1.1 " + std::string(kBase) + "1/files/readme.txt readme.txt",  // line 8
                     "1.0 " + std::string(kBase) + "1/files/old.bsp maps\\old.bsp"});  // line 9
    }

    // Rewrites the whole config: the six header lines, one line per entry, then the end line; a
    // caller can pass an empty end to leave the closing line off.
    void writeConfig(const std::vector<std::string>& entries, const char* end = "-5 end end\n") {
        std::string text = "OK\nZephyr\n1.0 first\n1.1 second\n-5\nFILES\n";
        for (const std::string& e : entries) text += e + "\n";
        dir_.write("srv/zephyr/1/serverconfig.cfg", text + end);
    }

    // Builds the layout from the release folder, the base URL and the server folder above it, all
    // inside the fixture's temporary folder.
    publisher::ServerLayout layout() const {
        return {dir_.file("srv/zephyr/1"), kBase, dir_.file("srv/zephyr")};
    }

    // An empty signingKey asks for an unsigned manifest. The manifest text written to out is
    // discarded, and err_ is never cleared, so messages from earlier calls in the same test stay
    // in it. The tests read a status of 0 as written and 1 as refused.
    int manifest(const std::string& signingKey = std::string()) {
        publisher::ManifestRequest request;
        request.layout = layout();
        request.signingKey = signingKey;
        std::ostringstream out;
        const int status = publisher::makeManifest(request, out, err_);
        return status;
    }

    // The clock is fixed at 1700000000 so that the expiry cases give the same result every run.
    // out_ is emptied first so that each report stands alone. Tests pass either the public key
    // file or the key line as publicKey.
    int check(const std::string& publicKey) {
        publisher::CheckRequest request;
        request.layout = layout();
        request.publicKey = publicKey;
        request.now = 1700000000;
        out_.str("");
        return publisher::checkServer(request, out_);
    }

    testsupport::TempDir dir_;
    testsupport::MinisignKey key_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// After a signed manifest passes the publisher's check, the same files are fed to the updater's
// own verification with the same clock, so both sides must agree on the manifest's format and
// signature.
TEST_F(PublishTest, SignedManifestPassesTheCheckAndTheUpdatersVerification) {
    ASSERT_EQ(0, manifest(key_.secretKeyPath())) << err_.str();
    EXPECT_EQ(0, check(key_.publicFile())) << out_.str();
    EXPECT_EQ("no problems\n", out_.str());

    // What the updater will see: the served config and every address it lists.
    release::ReleaseInput input;
    input.manifest = dir_.read("srv/zephyr/1/release.manifest");
    input.signature = dir_.read("srv/zephyr/1/release.manifest.minisig");
    const std::string config = dir_.read("srv/zephyr/1/serverconfig.cfg");
    // The config is described by its SHA-256 hex digest and its byte count, taken from the served
    // file exactly as written.
    input.config = {release::sha256Hex(config), static_cast<long long>(config.size())};
    input.addresses = {std::string(kBase) + "1/files/a.bsp", std::string(kBase) + "1/files/readme.txt",
                       std::string(kBase) + "1/files/old.bsp"};
    release::Manifest parsed;
    std::string reason;
    EXPECT_TRUE(release::checkRelease(input, key_.publicLine(), 1700000000, parsed, reason)) << reason;
    ASSERT_NE(nullptr, parsed.find(std::string(kBase) + "1/files/a.bsp"));
    // A size of 6 shows that the NUL and the CR LF were counted as raw bytes.
    EXPECT_EQ(6, parsed.find(std::string(kBase) + "1/files/a.bsp")->size);
}

TEST_F(PublishTest, ManifestIsRefusedForAFolderThePatcherCouldNotUse) {
    dir_.write("srv/zephyr/1/files/readme.txt", "");
    writeConfig({"1.1 " + std::string(kBase) + "1/files/gone.bsp maps\\gone.bsp"});
    EXPECT_EQ(1, manifest());
    EXPECT_NE(std::string::npos, err_.str().find("serverconfig.cfg:7: missing file")) << err_.str();
    EXPECT_FALSE(dir_.exists("srv/zephyr/1/release.manifest"));
}

// Each case starts from restored files, a restored config and a fresh signed manifest, then
// applies one kind of damage; the check must return 1 and its report must contain that case's
// line.
TEST_F(PublishTest, CheckReportsEachProblemWithItsLine) {
    testsupport::MinisignKey other;
    struct Case {
        const char* name;
        std::function<void()> damage;  // applied after a good, signed manifest
        std::string expected;          // a line of the report
    };
    const std::string base = kBase;
    const std::vector<Case> cases = {
        {"damaged list",
         [&] { writeConfig({"1.1 " + base + "1/files/a.bsp maps\\a.bsp", "1.1 " + base + "1/files/readme.txt"}, ""); },
         "serverconfig.cfg:8: damaged list"},
        {"missing file", [&] { std::remove(dir_.file("srv/zephyr/1/files/readme.txt").c_str()); },
         "serverconfig.cfg:8: missing file"},
        {"unsafe path",
         [&] { writeConfig({"1.1 " + base + "1/files/a.bsp maps\\a.bsp", "1.1 " + base + "1/files/readme.txt ..\\readme.txt",
                            "1.0 " + base + "1/files/old.bsp maps\\old.bsp"}); },
         "serverconfig.cfg:8: unsafe path ..\\readme.txt"},
        {"address outside the base URL",
         [&] { writeConfig({"1.1 http://elsewhere.example.org/a.bsp maps\\a.bsp"}); },
         "serverconfig.cfg:7: http://elsewhere.example.org/a.bsp is not below"},
        {"file changed after the manifest", [&] { dir_.write("srv/zephyr/1/files/a.bsp", "MAP 2"); },
         "serverconfig.cfg:7: " + dir_.file("srv/zephyr/1/files/a.bsp") + " differs"},
        {"wrong signature",
         [&] { dir_.write("srv/zephyr/1/release.manifest.minisig", other.sign(dir_.read("srv/zephyr/1/release.manifest"))); },
         "release.manifest.minisig: signed with another key"},
        {"missing signature", [&] { std::remove(dir_.file("srv/zephyr/1/release.manifest.minisig").c_str()); },
         "release.manifest.minisig: the signature file is missing or malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restoring is needed because earlier cases delete or change these files; without it, a
        // later case could fail because of an earlier case's damage instead of its own.
        dir_.write("srv/zephyr/1/files/a.bsp", std::string("MAP\0\r\n", 6));
        dir_.write("srv/zephyr/1/files/readme.txt", "readme\n");
        writeConfig({"1.1 " + base + "1/files/a.bsp maps\\a.bsp", "1.1 " + base + "1/files/readme.txt readme.txt",
                     "1.0 " + base + "1/files/old.bsp maps\\old.bsp"});
        ASSERT_EQ(0, manifest(key_.secretKeyPath())) << err_.str();
        c.damage();

        // The key line is used here, while the first test passes the key file.
        EXPECT_EQ(1, check(key_.publicLine()));
        EXPECT_NE(std::string::npos, out_.str().find(c.expected)) << out_.str();
    }
}

// One expiry lies after the check's fixed clock of 1700000000 and one lies before it. Both must be
// written as an "expires N" line, and only the passed one may turn the check's status to 1.
TEST_F(PublishTest, ExpiryIsWrittenAndAPassedOneIsAProblem) {
    for (const long long expires : {1900000000LL, 1000LL}) {
        publisher::ManifestRequest request;
        request.layout = layout();
        request.signingKey = key_.secretKeyPath();
        request.hasExpiry = true;
        request.expires = expires;
        std::ostringstream out;
        ASSERT_EQ(0, publisher::makeManifest(request, out, err_)) << err_.str();
        EXPECT_NE(std::string::npos,
                  dir_.read("srv/zephyr/1/release.manifest").find("\nexpires " + std::to_string(expires) + "\n"));
        // Compared against the same clock value that check() uses.
        const bool passed = expires < 1700000000;
        EXPECT_EQ(passed ? 1 : 0, check(key_.publicLine())) << out_.str();
        EXPECT_EQ(passed, out_.str().find("release.manifest: expired\n") != std::string::npos) << out_.str();
    }
}

TEST_F(PublishTest, WarnsWhereAPathIsListedFirstUnderAnOlderVersion) {
    writeConfig({"1.0 " + std::string(kBase) + "1/files/old.bsp maps\\a.bsp",   // line 7: kept
                 "1.1 " + std::string(kBase) + "1/files/a.bsp maps\\a.bsp",     // line 8: skipped
                 "1.1 " + std::string(kBase) + "1/files/readme.txt readme.txt"});
    ASSERT_EQ(0, manifest(key_.secretKeyPath())) << err_.str();
    EXPECT_EQ(0, check(key_.publicLine())) << out_.str();
    EXPECT_EQ("serverconfig.cfg:7: warning: maps\\a.bsp is listed first under version 1, but line 8 "
              "lists it under the later version 1.1; the updater keeps the first entry for a path\n"
              "no problems\n",
              out_.str());
}

// Runs the built program through the shell with stdout and stderr sent to files. Usage errors end
// with status 2, a check that cannot read its release folder ends with 1, and --help ends with 0.
TEST(PublishProgramTest, HelpUsageErrorsAndExitStatuses) {
    testsupport::TempDir dir;
    const std::string exe = testsupport::shellQuote(PUBLISH_PATH);
    const std::string out = testsupport::shellQuote(dir.file("out"));
    const std::string err = testsupport::shellQuote(dir.file("err"));
    struct Case {
        std::string args;
        int status;
        const char* stdoutHas;
        const char* stderrHas;
    };
    const std::vector<Case> cases = {
        {"--help", 0, "Exit status", ""},
        {"", 2, "", "zephyr-publish: no command given\ntry 'zephyr-publish --help'"},
        {"sign a b c", 2, "", "unknown command 'sign'"},
        {"check --bogus a b c", 2, "", "unknown option '--bogus'"},
        {"manifest --expires soon a b c", 2, "", "--expires takes unix seconds or +<days>d"},
        {"check a b", 2, "", "expected RELEASE_DIR BASE_URL SERVER_DIR"},
        {"check " + testsupport::shellQuote(dir.file("none")) + " http://h/ " +
             testsupport::shellQuote(dir.path()), 1, "cannot be read", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(c.status, testsupport::runCommand(exe + " " + c.args + " >" + out + " 2>" + err));
        // An empty expectation is found at position 0, so a case with "" places no demand on that
        // stream.
        EXPECT_NE(std::string::npos, dir.read("out").find(c.stdoutHas)) << dir.read("out");
        EXPECT_NE(std::string::npos, dir.read("err").find(c.stderrHas)) << dir.read("err");
    }
}

}  // namespace
