// A hostile or broken server can make an update fail, never damage the
// player's files: the target stays byte for byte, no part file is left, nothing
// lands outside the working folder and current.cfg changes only after a fully
// successful update.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "net/transfer.h"
#include "update/download_phase.h"

namespace enginetest {
namespace {

using Names = std::vector<std::string>;

const char* const kOld = "OLD\r\nCONTENT\x00\x01";
const char* const kFailedTail =
    "-----------------------------\n"
    "*** Some files could not be updated - please try again :/\n";

class DownloadFaultTest : public EngineTest {
protected:
    DownloadFaultTest() {
        writeWork("current.cfg", "1.0");
        writeWork("maps/a.bsp", old());
    }
    static std::string old() { return std::string(kOld, 14); }

    // A configuration with one version newer than 1.0 and the given entries.
    void serveEntries(const std::vector<std::pair<std::string, std::string>>& urlAndPath) {
        std::string config = "OK\n\n1.0 old\n1.1 new\n-5\nFILES\n";
        for (const auto& e : urlAndPath) config += "1.1 " + e.first + " " + e.second + "\n";
        serveConfig(config + "-5 end end\n");
    }
    void expectFailedRun() {
        EXPECT_EQ("1.0", workFile("current.cfg"));
        EXPECT_EQ("Update failed!", view_.lastStatus());
        const std::string log = view_.logText();
        ASSERT_GE(log.size(), std::string(kFailedTail).size());
        EXPECT_EQ(kFailedTail, log.substr(log.size() - std::string(kFailedTail).size()));
        // The window still finishes, so the next start retries.
        EXPECT_EQ((Names{"range:1", "value:1", "done", "redraw"}),
                  Names(view_.events.end() - 4, view_.events.end()));
    }
    const Names untouched{"work", "work/.zephyr-lock", "work/current.cfg",      "work/maps",
                          "work/maps/a.bsp", "work/serverconfig.cfg", "work/status.html"};
};

TEST_F(DownloadFaultTest, FailedTransferLeavesTargetAndCurrentCfgAsTheyWere) {
    struct Case {
        const char* name;
        std::function<std::string(testsupport::HttpTestServer&)> route;  // returns the file's URL
        int code;
    };
    const std::vector<Case> cases = {
        {"404", [](auto& s) { s.setFile("/f/x", "no such file", 404); return s.url("/f/x"); }, 22},
        {"500", [](auto& s) { s.setFile("/f/x", "server error", 500); return s.url("/f/x"); }, 22},
        {"body cut in the middle",
         [](auto& s) { s.setCutBody("/f/x", "NEW PART", 100000); return s.url("/f/x"); }, 18},
        {"redirect loop",
         [](auto& s) {
             s.setRedirect("/f/x", "/f/y");
             s.setRedirect("/f/y", "/f/x");
             return s.url("/f/x");
         },
         47},
        {"endless body", [](auto& s) { s.setEndless("/f/x"); return s.url("/f/x"); }, 63},
        {"file scheme", [](auto&) { return std::string("file:///etc/hostname"); }, 1},
        {"redirect to the file scheme",
         [](auto& s) { s.setRedirect("/f/x", "file:///etc/hostname"); return s.url("/f/x"); }, 1},
        {"stall after the headers",
         [](auto& s) { s.setStallAfterHeaders("/f/x", 5000); return s.url("/f/x"); }, 28},
    };
    net::transferLimits().lowSpeedTimeSeconds = 1;
    downloadLimits().maxFileBytes = 1 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_.reset();
        for (const char* path : {"/f/x", "/f/y"}) server_.removeRoute(path);
        serveEntries({{c.route(server_), "maps\\a.bsp"}});

        run();

        EXPECT_NE(std::string::npos,
                  view_.logText().find("   Finished! ERROR=" + std::to_string(c.code) + "\n" + kFailedTail));
        EXPECT_EQ(old(), workFile("maps/a.bsp"));
        EXPECT_EQ(untouched, everything());
        expectFailedRun();
    }
}

TEST_F(DownloadFaultTest, UnsafeRelativePathsAreRefusedAndTheRestGoesOn) {
    server_.setFile("/f/evil", "EVIL");
    server_.setFile("/f/good", "GOOD");
    // A name ending in a blank cannot come through the configuration's words;
    // the check itself is covered by the safe-path table.
    for (const char* path : {"..\\evil.bin", "maps\\..\\..\\evil.bin", "..", "\\evil.bin", "/evil.bin",
                             "C:\\evil.bin", "a:b", "con.txt", "maps\\CON", "Lpt1.bsp", "x.",
                             "maps\\\\a.bsp", "maps\\", "nul\\a.bsp", ".zephyr-lock", "maps\\.ZEPHYR-part-x"}) {
        SCOPED_TRACE(path);
        view_.reset();
        server_.clearRequests();
        serveEntries({{url("/f/evil"), path}, {url("/f/good"), "ok.bin"}});

        run();

        EXPECT_NE(std::string::npos,
                  view_.logText().find("-----------------------------------\n"
                                       "   Refused! unsafe path\n"
                                       "   Finished! GOOD\n" +
                                       std::string(kFailedTail)));
        EXPECT_EQ(0, server_.requestCount("/f/evil"));
        EXPECT_EQ((Names{"work", "work/.zephyr-lock", "work/current.cfg", "work/maps", "work/maps/a.bsp", "work/ok.bin",
                         "work/serverconfig.cfg", "work/status.html"}),
                  everything());
        EXPECT_EQ(old(), workFile("maps/a.bsp"));
        expectFailedRun();
    }
}

// A NUL byte cuts the name that the system sees: the part file would be the
// target itself, so a failed transfer would empty and remove it. Such a path
// is refused. Two paths that agree up to the NUL are one path: the later is
// skipped.
TEST_F(DownloadFaultTest, PathWithNulByteIsRefused) {
    server_.setFile("/f/x", "no such file", 404);
    server_.setFile("/f/good", "GOOD");
    const std::string nulPath("maps\\a.bsp\0x", 12);
    const std::string samePath("maps\\a.bsp\0y", 12);
    serveEntries({{url("/f/x"), nulPath}, {url("/f/x"), samePath}, {url("/f/good"), "ok.bin"}});

    run();

    EXPECT_NE(std::string::npos, view_.logText().find("Files to update:\n" + folder() + "maps\\a.bsp - " +
                                                      url("/f/x") + "\n" + folder() + "ok.bin - "));
    EXPECT_NE(std::string::npos, view_.logText().find("-----------------------------------\n"
                                                      "   Refused! unsafe path\n"
                                                      "   Finished! GOOD\n" +
                                                      std::string(kFailedTail)));
    EXPECT_EQ(0, server_.requestCount("/f/x"));
    EXPECT_EQ(old(), workFile("maps/a.bsp"));
    EXPECT_EQ((Names{"work", "work/.zephyr-lock", "work/current.cfg", "work/maps", "work/maps/a.bsp", "work/ok.bin",
                     "work/serverconfig.cfg", "work/status.html"}),
              everything());
    expectFailedRun();
}

TEST_F(DownloadFaultTest, TargetThatCannotBeWrittenIsReportedAsWriteError) {
    server_.setFile("/f/x", "NEW");

    // The target's folder is a file: no folder can be made, nothing is fetched.
    writeWork("gfx", "a file, not a folder");
    serveEntries({{url("/f/x"), "gfx\\sky.tga"}});
    run();
    EXPECT_NE(std::string::npos, view_.logText().find("   Finished! ERROR=23\n" + std::string(kFailedTail)));
    EXPECT_EQ("a file, not a folder", workFile("gfx"));
    EXPECT_EQ(0, server_.requestCount("/f/x"));
    expectFailedRun();

    // The target is a folder: the download cannot replace it.
    view_.reset();
    root_.makeDir("work/maps/dir.bsp");
    serveEntries({{url("/f/x"), "maps\\dir.bsp"}});
    run();
    EXPECT_NE(std::string::npos, view_.logText().find("   Finished! ERROR=23\n" + std::string(kFailedTail)));
    EXPECT_EQ((Names{"work", "work/.zephyr-lock", "work/current.cfg", "work/gfx", "work/maps", "work/maps/a.bsp", "work/maps/dir.bsp",
                     "work/serverconfig.cfg", "work/status.html"}),
              everything());
    expectFailedRun();
}

TEST_F(DownloadFaultTest, OneFailingFileKeepsTheVersionAndTheNextRunRetries) {
    writeWork("maps/b.bsp", "old b");
    server_.setFile("/f/a", "new a");
    server_.setFile("/f/b", "broken", 500);
    server_.setFile("/f/c", "new c");
    serveEntries({{url("/f/a"), "maps\\a.bsp"}, {url("/f/b"), "maps\\b.bsp"}, {url("/f/c"), "maps\\c.bsp"}});

    run();

    EXPECT_NE(std::string::npos, view_.logText().find("   Finished! GOOD\n   Finished! ERROR=22\n"
                                                      "   Finished! GOOD\n" +
                                                      std::string(kFailedTail)));
    EXPECT_EQ("new a", workFile("maps/a.bsp"));
    EXPECT_EQ("old b", workFile("maps/b.bsp"));
    EXPECT_EQ("new c", workFile("maps/c.bsp"));
    expectFailedRun();

    view_.reset();
    server_.setFile("/f/b", "new b");
    run();

    EXPECT_NE(std::string::npos, view_.logText().find("   Finished! GOOD\n   Finished! GOOD\n   Finished! GOOD\n"
                                                      "-----------------------------\n"
                                                      "Congratulations, your ZP has been updated!\n"));
    EXPECT_EQ("new b", workFile("maps/b.bsp"));
    EXPECT_EQ("1.1", workFile("current.cfg"));
    EXPECT_EQ("Update completed!", view_.lastStatus());
    EXPECT_EQ((Names{"work", "work/.zephyr-lock", "work/current.cfg", "work/maps", "work/maps/a.bsp", "work/maps/b.bsp",
                     "work/maps/c.bsp", "work/serverconfig.cfg", "work/status.html"}),
              everything());
}

// Later files are fetched while a slow one downloads, but each is placed, and
// logged, only after every file before it: the placed files are always a
// beginning of the plan, and the log is that of a file-by-file run.
TEST_F(DownloadFaultTest, FilesFetchedTogetherArePlacedAndLoggedInPlanOrder) {
    server_.setTrickle("/f/slow", std::string(30000, 's'), 1000, std::chrono::milliseconds(20));
    server_.setFile("/f/b", "no b", 404);
    server_.setFile("/f/c", "new c");
    serveEntries({{url("/f/slow"), "maps\\a.bsp"}, {url("/f/b"), "b.bin"}, {url("/f/c"), "c.bin"}});

    bool fetchedAlongside = false;  // c was asked for while a.bsp was still downloading
    bool placedEarly = false;       // c was in place while a.bsp was still downloading
    std::thread watcher([&] {
        const std::string headPart = "work/" + partFile("maps/a.bsp");
        for (int i = 0; i < 1000 && !root_.exists(headPart); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        while (root_.exists(headPart)) {
            const bool cPlaced = root_.exists("work/c.bin");
            if (root_.exists(headPart)) {
                if (server_.requestCount("/f/c") > 0) fetchedAlongside = true;
                if (cPlaced) placedEarly = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    run();
    watcher.join();

    EXPECT_TRUE(fetchedAlongside);
    EXPECT_FALSE(placedEarly);
    EXPECT_NE(std::string::npos, view_.logText().find("-----------------------------------\n"
                                                      "   Finished! GOOD\n"
                                                      "   Finished! ERROR=22\n"
                                                      "   Finished! GOOD\n" +
                                                      std::string(kFailedTail)));
    EXPECT_EQ(std::string(30000, 's'), workFile("maps/a.bsp"));
    EXPECT_EQ("new c", workFile("c.bin"));
    expectFailedRun();
}

// A file and a later entry inside a folder of the same name are never written
// at the same time, so they end as one after the other would: the file is
// placed, and the folder cannot be made.
TEST_F(DownloadFaultTest, FileAndFolderOfTheSameNameAreWrittenOneAfterTheOther) {
    server_.setTrickle("/f/data", std::string(5000, 'd'), 1000, std::chrono::milliseconds(20));
    server_.setFile("/f/x", "new x");
    serveEntries({{url("/f/data"), "data"}, {url("/f/x"), "data\\x.bin"}});

    run();

    EXPECT_NE(std::string::npos, view_.logText().find("-----------------------------------\n"
                                                      "   Finished! GOOD\n"
                                                      "   Finished! ERROR=23\n" +
                                                      std::string(kFailedTail)));
    EXPECT_EQ(std::string(5000, 'd'), workFile("data"));
    expectFailedRun();
}

// A host that answers only one request at a time refuses the files fetched
// alongside the first; they are fetched again one by one and the update succeeds.
TEST_F(DownloadFaultTest, HostAllowingOneConnectionStillGetsEveryFile) {
    server_.setRequestLimit(1);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        server_.setTrickle(std::string("/f/") + name, std::string(3000, *name), 1000, std::chrono::milliseconds(10));
        entries.push_back({url(std::string("/f/") + name), std::string(name) + ".bin"});
    }
    serveEntries(entries);

    run();

    EXPECT_NE(std::string::npos, view_.logText().find(
                                     "-----------------------------------\n" + [] {
                                         std::string lines;
                                         for (int i = 0; i < 6; ++i) lines += "   Finished! GOOD\n";
                                         return lines;
                                     }() + "-----------------------------\nCongratulations"))
        << view_.logText();
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        EXPECT_EQ(std::string(3000, *name), workFile(std::string(name) + ".bin")) << name;
    EXPECT_EQ("1.1", workFile("current.cfg"));
    int fileRequests = 0;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) fileRequests += server_.requestCount(std::string("/f/") + name);
    EXPECT_GT(fileRequests, 6) << "no request was refused: the test proves nothing";
}

// The leftover of a killed download is overwritten by the next run.
TEST_F(DownloadFaultTest, LeftoverPartFileIsReplacedByTheNextDownload) {
    writeWork(partFile("maps/a.bsp"), "half of a killed download");
    server_.setFile("/f/a", "new a");
    serveEntries({{url("/f/a"), "maps\\a.bsp"}});

    run();

    EXPECT_EQ("new a", workFile("maps/a.bsp"));
    EXPECT_EQ(untouched, everything());
    EXPECT_EQ("1.1", workFile("current.cfg"));
}

// Stopping the worker aborts the transfer in progress and places nothing more:
// the next file, perhaps fetched already beside it, is dropped with its part file.
TEST_F(DownloadFaultTest, StopAbortsTheTransferAndKeepsEverything) {
    server_.setTrickle("/f/slow", std::string(200000, 's'), 1000, std::chrono::milliseconds(20));
    server_.setFile("/f/next", "next");
    serveEntries({{url("/f/slow"), "maps\\a.bsp"}, {url("/f/next"), "next.bin"}});

    std::thread stopper([this] {
        for (int i = 0; i < 500 && !root_.exists("work/" + partFile("maps/a.bsp")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop_ = true;
    });
    const auto started = std::chrono::steady_clock::now();
    run();
    stopper.join();

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_NE(std::string::npos, view_.logText().find("   Finished! ERROR=42\n" + std::string(kFailedTail)));
    EXPECT_EQ(old(), workFile("maps/a.bsp"));
    EXPECT_EQ(untouched, everything());
    expectFailedRun();
}

}  // namespace
}  // namespace enginetest
