// Whole update runs where the network transfer is the local stand-in
// (support/local_transfer.h): what the download phase and the run leave on
// disk through this platform's files, locks and renames.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/own_files.h"
#include "platform/platform.h"
#include "release/release_key.h"
#include "support/local_transfer.h"
#include "support/temp_dir.h"
#include "update/update_run.h"
#include "update/update_view.h"

namespace fs = std::filesystem;

namespace {

const char* const kBase = "http://local/zephyr/1/";

class LogView : public UpdateView {
public:
    void setStatus(const TextString& text) override { lastStatus = text.c_str(); }
    void setGaugeRange(int) override {}
    void setGaugeValue(int) override {}
    void enableDone() override { done = true; }
    void redraw() override {}
    void showStatusPage(const TextString&) override {}
    void showOutdatedNotice(const TextString&) override {}
    std::ostream& log() override { return log_; }

    std::string logText() const { return log_.str(); }
    std::string lastStatus;
    bool done = false;

private:
    std::ostringstream log_;
};

// The program's spelling of a folder: backslashes, one at the end.
TextString programFolder(const std::string& path) {
    std::string s = path;
    std::replace(s.begin(), s.end(), '/', '\\');
    return TextString((s + "\\").c_str());
}

class LocalUpdateTest : public ::testing::Test {
protected:
    LocalUpdateTest() : saved_(fs::current_path()) {
        testsupport::setLocalTransferRoot(dir_.path() + "/server");
        testsupport::clearLocalTransferRequests();
        dir_.makeDir("work");
        dir_.write("server/zephyr/1/status.html", "<html>news</html>\n");
        release::setReleaseKeyForTesting("");  // the stand-in server signs nothing
    }
    ~LocalUpdateTest() override { fs::current_path(saved_); }

    void serveConfig(const std::string& text) { dir_.write("server/zephyr/1/serverconfig.cfg", text); }
    TextString folder() const { return programFolder(dir_.file("work")); }
    int run() { return runUpdate(kBase, folder(), view_); }
    std::string work(const std::string& relative) const { return dir_.read("work/" + relative); }

    // Everything in the working folder apart from the update lock file.
    std::vector<std::string> workFiles() const {
        const std::string lockName = fs::path(updateLockPath(folder()).c_str()).filename().string();
        std::vector<std::string> names;
        for (const std::string& name : dir_.listAll()) {
            if (name.compare(0, 5, "work/") != 0) continue;
            if (fs::path(name).filename().string() == lockName) continue;
            names.push_back(name.substr(5));
        }
        return names;
    }

    fs::path saved_;
    testsupport::TempDir dir_;
    LogView view_;
};

TEST_F(LocalUpdateTest, BinaryFilesArriveByteForByteAndTextFilesWithCrLf) {
    std::string binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);  // CR, LF and Ctrl-Z among them
    binary += binary + "\r\n\n\x1A";
    dir_.write("server/f/sky.tga", binary);
    dir_.write("server/f/readme.txt", "line one\nline two\n");
    dir_.write("server/f/liblist.gam", "game \"Zephyr\"\n");
    dir_.write("server/f/a.bsp", "new a\n");
    dir_.write("work/current.cfg", "1.0");
    dir_.write("work/maps/a.bsp", "old a");
    serveConfig("OK\n\n1.0 First\n1.1 Sky\n1.2\n-5\nFILES\n"
                "1.1 http://local/f/sky.tga gfx\\env\\sky.tga\n"
                "1.2 http://local/f/readme.txt docs\\readme.txt\n"
                "1.2 http://local/f/liblist.gam liblist.gam\n"
                "1.2 http://local/f/a.bsp maps\\a.bsp\n"
                "-5 end end\n");

    EXPECT_EQ(0, run());

    EXPECT_EQ(binary, work("gfx/env/sky.tga"));
    EXPECT_EQ("line one\r\nline two\r\n", work("docs/readme.txt"));
    EXPECT_EQ("game \"Zephyr\"\r\n", work("liblist.gam"));
    EXPECT_EQ("new a\n", work("maps/a.bsp"));
    EXPECT_EQ("1.2", work("current.cfg"));
    // No part file is left beside any target.
    EXPECT_EQ((std::vector<std::string>{"current.cfg", "docs", "docs/readme.txt", "gfx", "gfx/env",
                                        "gfx/env/sky.tga", "liblist.gam", "maps", "maps/a.bsp",
                                        "serverconfig.cfg", "status.html"}),
              workFiles());
    const std::string log = view_.logText();
    EXPECT_NE(std::string::npos,
              log.find("   Finished! GOOD\n   Finished! GOOD\n   Finished! GOOD\n   Finished! GOOD\n"
                       "-----------------------------\nCongratulations, your ZP has been updated!\n"))
        << log;
    EXPECT_EQ("Update completed!", view_.lastStatus);
    EXPECT_TRUE(view_.done);
}

TEST_F(LocalUpdateTest, ATargetHeldOpenElsewhereFailsAndStaysAsItWas) {
    dir_.write("server/f/a.bsp", "new a");
    dir_.write("server/f/b.bsp", "new b");
    dir_.write("work/current.cfg", "1.0");
    dir_.write("work/maps/a.bsp", "old a");
    serveConfig("OK\n\n1.1 new\n-5\nFILES\n"
                "1.1 http://local/f/a.bsp maps\\a.bsp\n"
                "1.1 http://local/f/b.bsp maps\\b.bsp\n"
                "-5 end end\n");

    // Another program reads the map: on Windows its handle does not let the
    // file be replaced; POSIX would allow it.
    std::ifstream holder(dir_.file("work/maps/a.bsp"), std::ios::binary);
    ASSERT_TRUE(holder.is_open());
    EXPECT_EQ(1, run());
    holder.close();

    EXPECT_EQ("old a", work("maps/a.bsp"));
    EXPECT_EQ("new b", work("maps/b.bsp"));
    EXPECT_EQ("1.0", work("current.cfg"));
    EXPECT_EQ((std::vector<std::string>{"current.cfg", "maps", "maps/a.bsp", "maps/b.bsp", "serverconfig.cfg",
                                        "status.html"}),
              workFiles());
    const std::string log = view_.logText();
    EXPECT_NE(std::string::npos,
              log.find("   Finished! ERROR=23\n   Finished! GOOD\n-----------------------------\n"
                       "*** Some files could not be updated - please try again :/\n"))
        << log;
    EXPECT_EQ("Update failed!", view_.lastStatus);
}

TEST_F(LocalUpdateTest, AVersionFileHeldOpenElsewhereKeepsTheOldVersion) {
    dir_.write("server/f/a.bsp", "new a");
    dir_.write("work/current.cfg", "1.0");
    dir_.write("work/maps/b.part.bsp", "a game file, not ours");
    serveConfig("OK\n\n1.1 new\n-5\nFILES\n1.1 http://local/f/a.bsp maps\\a.bsp\n-5 end end\n");

    std::ifstream holder(dir_.file("work/current.cfg"), std::ios::binary);
    ASSERT_TRUE(holder.is_open());
    EXPECT_EQ(1, run());
    holder.close();

    EXPECT_EQ("1.0", work("current.cfg"));
    EXPECT_EQ("new a", work("maps/a.bsp"));
    EXPECT_EQ((std::vector<std::string>{"current.cfg", "maps", "maps/a.bsp", "maps/b.part.bsp",
                                        "serverconfig.cfg", "status.html"}),
              workFiles());
    const std::string log = view_.logText();
    EXPECT_NE(std::string::npos,
              log.find("   Finished! GOOD\n-----------------------------\n"
                       "*** Some files could not be updated - please try again :/\n"))
        << log;
    EXPECT_EQ("Update failed!", view_.lastStatus);

    // Once the file is free, the next run records the version.
    LogView again;
    EXPECT_EQ(0, runUpdate(kBase, folder(), again));
    EXPECT_EQ("1.1", work("current.cfg"));
}

// A current folder longer than the ANSI calls can return comes back empty: the
// run treats it as unreadable and neither fetches nor writes anything.
TEST_F(LocalUpdateTest, AnOverlongCurrentFolderIsUnreadable) {
    serveConfig("OK\n\n1.1 new\n-5\nFILES\n-5 end end\n");
    ASSERT_TRUE(platform::changeDirectory(folder()));
    const std::string component(60, 'd');
    int depth = 0;
    while (depth < 6 && platform::makeDirectory(component.c_str()) && platform::changeDirectory(component.c_str()))
        ++depth;
    const TextString current = platform::currentDirectory();
    if (current.length() > 0) {
        fs::current_path(saved_);
        GTEST_SKIP() << "this system returns long current folders: " << depth << " levels";
    }

    EXPECT_EQ(1, runUpdate(kBase, current, view_));

    EXPECT_EQ("*** There was an error getting the config file - sorry :/\n", view_.logText());
    EXPECT_EQ("Could not get the server config!", view_.lastStatus);
    EXPECT_TRUE(testsupport::localTransferRequests().empty());
    // Nothing in the folder, nor at the root that an empty folder name would give.
    std::error_code ec;
    EXPECT_TRUE(fs::directory_iterator(".", ec) == fs::directory_iterator());
    EXPECT_FALSE(fs::exists("/serverconfig.cfg", ec));
    EXPECT_FALSE(fs::exists("/status.html", ec));

    // Removed level by level with short relative names.
    for (int i = 0; i < depth; ++i) {
        ASSERT_TRUE(platform::changeDirectory(".."));
        fs::remove(component, ec);
    }
    fs::current_path(saved_);
}

}  // namespace
