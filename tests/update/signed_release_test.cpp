// Update runs of a build that carries a release key, against releases signed
// by the real minisign program: a release is used only when its signed
// manifest covers the configuration and every file, and each file must be
// exactly the signed bytes.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "release/manifest.h"
#include "release/release_key.h"
#include "release/sha256.h"
#include "support/minisign_tool.h"

namespace enginetest {
namespace {

using Names = std::vector<std::string>;

const std::string kOldMap("OLD MAP\r\n\x00", 10);
const std::string kNewMap("BSP\x1e\x00\n\r\n\xff new map", 17);
const std::string kOldReadme = "old readme\r\n";
const std::string kNewReadme = "new readme\nsecond line\r\n";  // served bytes; stored in text mode

// What a publisher puts on the server. The test changes pieces of it after
// signing to play the attacker.
struct Release {
    std::string config;
    std::map<std::string, std::string> files;  // path on the server -> bytes served
    std::string manifest;
    std::string signature;
};

class SignedReleaseTest : public EngineTest {
protected:
    SignedReleaseTest() {
        release::setReleaseKeyForTesting(key_.publicLine());
        writeWork("current.cfg", "1.0");
        writeWork("maps/a.bsp", kOldMap);
        writeWork("readme.txt", kOldReadme);
    }

    // A release from 1.0 to 1.1 of a map and a readme; the 1.0 entry is not
    // fetched by a 1.0 client but must still be covered by the manifest.
    Release makeRelease(long long expires = 0, bool coverAll = true) {
        Release r;
        r.files = {{"/f/1.1/a.bsp", kNewMap}, {"/f/1.1/readme.txt", kNewReadme},
                   {"/f/1.0/a.bsp", kOldMap}};
        r.config = "OK\n\n1.0 old\n1.1 new\n-5\nFILES\n"
                   "1.1 " + url("/f/1.1/a.bsp") + " maps\\a.bsp\n"
                   "1.1 " + url("/f/1.1/readme.txt") + " readme.txt\n"
                   "1.0 " + url("/f/1.0/a.bsp") + " maps\\a.bsp\n"
                   "-5 end end\n";
        release::Manifest m;
        m.config = {release::sha256Hex(r.config), static_cast<long long>(r.config.size())};
        m.hasExpiry = expires != 0;
        m.expires = expires;
        for (const auto& f : r.files) {
            if (!coverAll && f.first == "/f/1.0/a.bsp") continue;
            m.addFile(url(f.first), {release::sha256Hex(f.second), static_cast<long long>(f.second.size())});
        }
        r.manifest = release::writeManifest(m);
        r.signature = key_.sign(r.manifest, "zephyr 1.1");
        return r;
    }

    void serve(const Release& r) {
        serveConfig(r.config);
        for (const auto& f : r.files) server_.setFile(f.first, f.second);
        server_.setFile("/zephyr/1/release.manifest", r.manifest, 200, "text/plain");
        server_.setFile("/zephyr/1/release.manifest.minisig", r.signature, 200, "text/plain");
    }

    int fileRequests() const {
        int n = 0;
        for (const std::string& p : server_.requests()) n += p.compare(0, 3, "/f/") == 0;
        return n;
    }

    // The game files and the version are as before the run.
    void expectGameFolderUnchanged() {
        EXPECT_EQ("1.0", workFile("current.cfg"));
        EXPECT_EQ(kOldMap, workFile("maps/a.bsp"));
        EXPECT_EQ(kOldReadme, workFile("readme.txt"));
    }

    testsupport::MinisignKey key_;
};

TEST_F(SignedReleaseTest, ValidReleaseUpdatesWithTheUnsignedLog) {
    const Release r = makeRelease(/*expires=*/4102444800);  // 2100-01-01
    serve(r);

    // The same update in an unsigned build gives the reference log.
    release::setReleaseKeyForTesting("");
    ASSERT_EQ(0, run());
    const std::string unsignedLog = view_.logText();
    const std::vector<std::string> unsignedEvents = view_.events;
    writeWork("current.cfg", "1.0");
    writeWork("maps/a.bsp", kOldMap);
    writeWork("readme.txt", kOldReadme);
    view_.reset();

    release::setReleaseKeyForTesting(key_.publicLine());
    EXPECT_EQ(0, run());

    EXPECT_EQ(unsignedLog, view_.logText());
    EXPECT_EQ(unsignedEvents, view_.events);
    EXPECT_NE(std::string::npos, unsignedLog.find("Congratulations, your ZP has been updated!"));
    EXPECT_EQ("1.1", workFile("current.cfg"));
    EXPECT_EQ(kNewMap, workFile("maps/a.bsp"));
    EXPECT_EQ("new readme\r\nsecond line\r\r\n", workFile("readme.txt"));
    EXPECT_EQ(r.manifest, workFile("release.manifest"));
}

TEST_F(SignedReleaseTest, RefusedReleaseTouchesNothing) {
    struct Case {
        const char* name;
        std::function<void(Release&)> attack;
        long long expires = 0;
        bool coverAll = true;
    };
    testsupport::MinisignKey other;
    const std::vector<Case> cases = {
        {"tampered configuration", [](Release& r) { r.config.replace(r.config.find("new"), 3, "NEW"); }},
        {"configuration with an extra line end", [](Release& r) { r.config += "\n"; }},
        {"tampered manifest",
         [](Release& r) { r.manifest[r.manifest.find("config ") + 7] ^= 1; }},
        {"tampered trusted comment",
         [](Release& r) {
             const std::size_t at = r.signature.find("\ntrusted comment: ") + 18;
             r.signature.insert(at, "x");
         }},
        {"signed with another key", [&other](Release& r) { r.signature = other.sign(r.manifest); }},
        {"empty signature", [](Release& r) { r.signature.clear(); }},
        {"signed manifest that is malformed",
         [this](Release& r) {
             r.manifest.replace(0, 17, "zephyr-manifest 2");
             r.signature = key_.sign(r.manifest);
         }},
        {"expired manifest", [](Release&) {}, /*expires=*/1000},
        {"address of an older version missing", [](Release&) {}, 0, /*coverAll=*/false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Release r = makeRelease(c.expires, c.coverAll);
        c.attack(r);
        serve(r);
        view_.reset();
        server_.clearRequests();

        EXPECT_EQ(1, run());

        EXPECT_EQ(fetchLines() + "*** The server config file could not be verified - sorry :/\n",
                  view_.logText());
        EXPECT_EQ((Names{"status:Server config not trusted!"}), view_.events);
        EXPECT_EQ(0, fileRequests());
        expectGameFolderUnchanged();
        EXPECT_EQ((Names{"work", "work/.zephyr-lock", "work/current.cfg", "work/maps", "work/maps/a.bsp",
                         "work/readme.txt", "work/release.manifest", "work/release.manifest.minisig",
                         "work/serverconfig.cfg", "work/status.html"}),
                  everything());
    }
}

TEST_F(SignedReleaseTest, MissingReleaseFilesRefuseTheRelease) {
    for (const char* missing : {"/zephyr/1/release.manifest", "/zephyr/1/release.manifest.minisig"}) {
        SCOPED_TRACE(missing);
        serve(makeRelease());
        server_.setFile(missing, "not found", 404);
        view_.reset();

        EXPECT_EQ(1, run());

        EXPECT_EQ(fetchLines() + "*** The server config file could not be verified - sorry :/\n",
                  view_.logText());
        EXPECT_EQ("Server config not trusted!", view_.lastStatus());
        expectGameFolderUnchanged();
    }
}

// A file that is not the signed one fails alone: the old file stays, the
// version is not recorded, and the next run fetches only what is still wrong.
TEST_F(SignedReleaseTest, WrongFileFailsAloneAndTheRerunFetchesOnlyIt) {
    struct Case {
        const char* name;
        std::function<void(testsupport::HttpTestServer&)> serveBadMap;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"one byte changed",
         [](auto& s) {
             std::string bad = kNewMap;
             bad[3] ^= 0x20;
             s.setFile("/f/1.1/a.bsp", bad);
         },
         "   Finished! ERROR=checksum\n"},
        {"one byte short", [](auto& s) { s.setFile("/f/1.1/a.bsp", kNewMap.substr(1)); },
         "   Finished! ERROR=checksum\n"},
        // Stopped at the listed size, not after: a longer body is refused by
        // the cap (code 63), also without a declared length.
        {"larger than listed", [](auto& s) { s.setFile("/f/1.1/a.bsp", kNewMap + std::string(1 << 20, 'x')); },
         "   Finished! ERROR=63\n"},
        {"endless", [](auto& s) { s.setEndless("/f/1.1/a.bsp"); }, "   Finished! ERROR=63\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeWork("current.cfg", "1.0");
        writeWork("maps/a.bsp", kOldMap);
        writeWork("readme.txt", kOldReadme);
        const Release r = makeRelease();
        serve(r);
        server_.removeRoute("/f/1.1/a.bsp");
        c.serveBadMap(server_);
        view_.reset();

        EXPECT_EQ(1, run());

        const std::string log = view_.logText();
        EXPECT_NE(std::string::npos, log.find(std::string(c.line) + "   Finished! GOOD\n")) << log;
        EXPECT_NE(std::string::npos, log.find("*** Some files could not be updated - please try again :/"));
        EXPECT_EQ(kOldMap, workFile("maps/a.bsp"));
        EXPECT_EQ("1.0", workFile("current.cfg"));
        EXPECT_EQ("new readme\r\nsecond line\r\r\n", workFile("readme.txt"));
        EXPECT_FALSE(workExists("maps/a.bsp.zephyr-part"));

        // The server is mended: only the map is fetched again.
        server_.removeRoute("/f/1.1/a.bsp");
        serve(r);
        server_.clearRequests();
        view_.reset();
        EXPECT_EQ(0, run());
        EXPECT_NE(std::string::npos,
                  view_.logText().find("   Finished! GOOD\n   Finished! GOOD (unchanged)\n"))
            << view_.logText();
        EXPECT_EQ((Names{"/zephyr/1/serverconfig.cfg", "/zephyr/1/status.html",
                         "/zephyr/1/release.manifest", "/zephyr/1/release.manifest.minisig",
                         "/f/1.1/a.bsp"}),
                  server_.requests());
        EXPECT_EQ(kNewMap, workFile("maps/a.bsp"));
        EXPECT_EQ("1.1", workFile("current.cfg"));
    }
}

TEST_F(SignedReleaseTest, FilesAlreadyInPlaceAreNotFetched) {
    writeWork("maps/a.bsp", kNewMap);
    writeWork("readme.txt", "new readme\r\nsecond line\r\r\n");  // as text mode stores it
    serve(makeRelease());

    EXPECT_EQ(0, run());

    const std::string log = view_.logText();
    EXPECT_NE(std::string::npos,
              log.find("   Finished! GOOD (unchanged)\n   Finished! GOOD (unchanged)\n"
                       "-----------------------------\nCongratulations, your ZP has been updated!\n"))
        << log;
    EXPECT_EQ(0, fileRequests());
    EXPECT_EQ("1.1", workFile("current.cfg"));

    // Stored with bare line feeds, the readme was not written by the updater: fetched again.
    writeWork("current.cfg", "1.0");
    writeWork("readme.txt", "new readme\nsecond line\r\n");
    server_.clearRequests();
    view_.reset();
    EXPECT_EQ(0, run());
    EXPECT_EQ((Names{"/zephyr/1/serverconfig.cfg", "/zephyr/1/status.html",
                     "/zephyr/1/release.manifest", "/zephyr/1/release.manifest.minisig",
                     "/f/1.1/readme.txt"}),
              server_.requests());
    EXPECT_EQ("new readme\r\nsecond line\r\r\n", workFile("readme.txt"));
}

}  // namespace
}  // namespace enginetest
