// The patcher's own files in the game folder: part files that no server entry
// and no planted link can interfere with, that fit beside any target name and
// that a successful run clears away; the version record, written like them; and
// the server's own entry for the version file, which is skipped.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace enginetest {
namespace {

using Names = std::vector<std::string>;

const char* const kUpdated =
    "-----------------------------\n"
    "Congratulations, your ZP has been updated!\n";
const char* const kFailed =
    "-----------------------------\n"
    "*** Some files could not be updated - please try again :/\n";

class PartFileTest : public EngineTest {
protected:
    PartFileTest() { writeWork("current.cfg", "1"); }

    // A configuration listing version 2 with the given entries.
    void serveEntries(const std::vector<std::pair<std::string, std::string>>& urlAndPath) {
        std::string config = "OK\n\n1 old\n2 new\n-5\nFILES\n";
        for (const auto& e : urlAndPath) config += "2 " + e.first + " " + e.second + "\n";
        serveConfig(config + "-5 end end\n");
    }
    bool logEndsWith(const std::string& tail) const {
        const std::string log = view_.logText();
        return log.size() >= tail.size() && log.compare(log.size() - tail.size(), tail.size(), tail) == 0;
    }
};

TEST_F(PartFileTest, TargetNamesUpToTheFileSystemLimitInstall) {
    for (std::size_t length : {244u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".bsp";
        view_.reset();
        writeWork("current.cfg", "1");
        server_.setFile("/f/long", "long " + std::to_string(length));
        serveEntries({{url("/f/long"), "maps\\" + name}});

        EXPECT_EQ(0, run());

        EXPECT_TRUE(logEndsWith(std::string("   Finished! GOOD\n") + kUpdated)) << view_.logText();
        EXPECT_EQ("long " + std::to_string(length), workFile("maps/" + name));
        EXPECT_EQ("2", workFile("current.cfg"));
    }
}

// A link planted where a part file goes, or at the version record, is replaced,
// never written through: the file it points to, outside the game folder, keeps
// its bytes.
TEST_F(PartFileTest, LinkAtThePartFilesNameIsNotWrittenThrough) {
    root_.write("outside.txt", "outside");
    root_.write("outside.cfg", "9");
    writeWork("maps/a.bsp", "old a");
    // The version record itself may be a link too: it is replaced, not written through.
    root_.write("installed.cfg", "1");
    ASSERT_EQ(0, ::unlink(root_.file("work/current.cfg").c_str()));
    ASSERT_EQ(0, ::symlink(root_.file("installed.cfg").c_str(), root_.file("work/current.cfg").c_str()));
    // At the part file's name, and at the name a part file had in earlier builds.
    for (const std::string& link : {partFile("maps/a.bsp"), std::string("maps/a.bsp.zephyr-part"),
                                    partFile("current.cfg")}) {
        const std::string target = link == partFile("current.cfg") ? "outside.cfg" : "outside.txt";
        ASSERT_EQ(0, ::symlink(root_.file(target).c_str(), root_.file("work/" + link).c_str()));
    }
    server_.setFile("/f/a", "new a");
    serveEntries({{url("/f/a"), "maps\\a.bsp"}});

    EXPECT_EQ(0, run());

    EXPECT_EQ("outside", root_.read("outside.txt"));
    EXPECT_EQ("9", root_.read("outside.cfg"));
    EXPECT_EQ("1", root_.read("installed.cfg"));
    EXPECT_EQ("new a", workFile("maps/a.bsp"));
    EXPECT_EQ("2", workFile("current.cfg"));
    EXPECT_FALSE(workExists(partFile("maps/a.bsp")));
}

// Entries may carry any name outside the patcher's reserved prefix, including
// the name a part file had in earlier builds: each is downloaded as itself.
TEST_F(PartFileTest, EntryNamedLikeAPartFileIsAnOrdinaryFile) {
    server_.setFile("/f/a", "new a");
    server_.setFile("/f/part", "a file of the add-on");
    serveEntries({{url("/f/a"), "maps\\a.bsp"}, {url("/f/part"), "maps\\a.bsp.zephyr-part"}});

    EXPECT_EQ(0, run());

    EXPECT_EQ("new a", workFile("maps/a.bsp"));
    EXPECT_EQ("a file of the add-on", workFile("maps/a.bsp.zephyr-part"));
    EXPECT_EQ("2", workFile("current.cfg"));
}

// Killed runs leave part files behind, also for entries the server no longer
// lists. A successful run removes ours from every folder it wrote into; other
// folders and files that only look similar are left alone.
TEST_F(PartFileTest, SuccessfulRunRemovesLeftoversInTheFoldersItTouches) {
    writeWork(partFile("maps/gone.bsp"), "half of a file no longer listed");
    writeWork(partFile("gone.bin"), "");
    writeWork(partFile("other/x.bsp"), "in a folder this run does not write into");
    writeWork("maps/.zephyr-part-notours", "a player's file");
    server_.setFile("/f/a", "new a");
    serveEntries({{url("/f/a"), "maps\\a.bsp"}});

    // A failed run removes nothing of it.
    server_.setFile("/f/a", "broken", 500);
    run();
    EXPECT_TRUE(workExists(partFile("maps/gone.bsp")));
    EXPECT_TRUE(workExists(partFile("gone.bin")));

    view_.reset();
    server_.setFile("/f/a", "new a");
    EXPECT_EQ(0, run());

    EXPECT_EQ((Names{"work", "work/.zephyr-lock", "work/current.cfg", "work/maps", "work/maps/.zephyr-part-notours",
                     "work/maps/a.bsp", "work/other", "work/" + partFile("other/x.bsp"), "work/serverconfig.cfg",
                     "work/status.html"}),
              everything());
}

// The working folder's current.cfg is the updater's own record: an entry for it
// (in any letter case) is not fetched and does not fail the update.
TEST_F(PartFileTest, VersionFileEntryIsSkippedAndTheVersionRecorded) {
    server_.setFile("/f/cfg", "99");
    server_.setFile("/f/a", "new a");
    serveEntries({{url("/f/cfg"), "current.cfg"}, {url("/f/a"), "a.bsp"}, {url("/f/cfg"), "CURRENT.CFG"}});

    EXPECT_EQ(0, run());

    EXPECT_TRUE(logEndsWith(std::string("-----------------------------------\n"
                                        "   Skipped! version file\n"
                                        "   Finished! GOOD\n"
                                        "   Skipped! version file\n") +
                            kUpdated))
        << view_.logText();
    EXPECT_EQ(0, server_.requestCount("/f/cfg"));
    EXPECT_EQ("2", workFile("current.cfg"));
    EXPECT_FALSE(workExists("CURRENT.CFG"));
    EXPECT_EQ("Update completed!", view_.lastStatus());
}

// A disk that is full when the version is to be recorded: the update fails, and
// current.cfg is the old record (or still missing), never an empty one.
TEST_F(PartFileTest, FullDiskAtTheVersionRecordKeepsTheOldRecord) {
    const std::string disk = root_.file("disk");
    root_.makeDir("disk");
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "); the full-disk case needs it";
    struct Unmount {
        std::string dir;
        ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{disk};

    const std::string work = disk + "/work";
    root_.makeDir("disk/work");
    server_.setFile("/f/empty", "");
    serveEntries({{url("/f/empty"), "empty.bin"}});
    auto runThere = [&] {
        return runUpdate(TextString(url("/zephyr/1/").c_str()), TextString(work.c_str()), view_, &stop_);
    };

    for (const char* old : {"1", ""}) {  // "" : no current.cfg at all
        SCOPED_TRACE(*old ? "old record" : "no record");
        // A first run puts the server files and the lock file in place, so the
        // next run needs no new space for them.
        root_.write("disk/work/current.cfg", "2");
        ASSERT_EQ(0, runThere());
        if (*old)
            root_.write("disk/work/current.cfg", old);
        else
            ASSERT_EQ(0, ::unlink((work + "/current.cfg").c_str()));
        // Fill every free block.
        std::FILE* filler = std::fopen((disk + "/filler").c_str(), "wb");
        ASSERT_NE(nullptr, filler);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        while (std::fputc('f', filler) != EOF && std::fflush(filler) == 0) {
        }
        std::fclose(filler);

        view_.reset();
        runThere();

        EXPECT_TRUE(logEndsWith(std::string("   Finished! GOOD\n") + kFailed)) << view_.logText();
        EXPECT_EQ("Update failed!", view_.lastStatus());
        EXPECT_EQ(std::string(old), testsupport::readFileBytes(work + "/current.cfg"));
        EXPECT_EQ(*old != '\0', root_.exists("disk/work/current.cfg"));
        EXPECT_FALSE(root_.exists("disk/work/" + partFile("current.cfg")));
        ASSERT_EQ(0, ::unlink((disk + "/filler").c_str()));
    }
}

}  // namespace
}  // namespace enginetest
