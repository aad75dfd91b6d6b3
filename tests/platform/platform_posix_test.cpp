// What only the POSIX implementation shows: write errors of a full device,
// file permissions, processes and a current folder that was removed. The
// shared promises of platform.h are in platform_contract_test.cpp.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFileBytes;
using testsupport::writeFileBytes;

// The program's own spelling of a POSIX path: backslashes for separators.
TextString windowsStyle(const std::string& posix) {
    std::string s = posix;
    for (char& c : s) {
        if (c == '/') c = '\\';
    }
    return TextString(s.c_str());
}

// A fresh folder per test, removed afterwards; the current directory is restored.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zephyr-platform-XXXXXX").string();
        ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
        root_ = fs::canonical(pattern);
        saved_ = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(saved_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
    fs::path saved_;
};

TEST_F(PlatformTest, WriteErrorsSurfaceInClose) {
    for (const char* mode : {"wa", "wb"}) {
        std::FILE* f = platform::openFile("/dev/full", mode);
        ASSERT_NE(f, nullptr) << mode;
        std::fputs("hello\nworld\n", f);  // buffered: the error shows when flushed
        EXPECT_NE(std::fclose(f), 0) << "mode " << mode;
    }
}

TEST_F(PlatformTest, NativePathTurnsEveryBackslash) {
    EXPECT_STREQ(platform::nativePath("a\\b\\\\c\\").c_str(), "a/b//c/");
}

TEST_F(PlatformTest, CurrentDirectoryOfAnyLengthOrEmptyWhenRemoved) {
    ASSERT_TRUE(platform::changeDirectory(root_.c_str()));
    fs::path expected = root_;
    const std::string component(60, 'd');
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(platform::makeDirectory(component.c_str()));
        ASSERT_TRUE(platform::changeDirectory(component.c_str()));
        expected /= component;
    }
    const TextString cwd = platform::currentDirectory();
    EXPECT_GT(cwd.length(), 600);
    EXPECT_EQ(std::string(cwd.c_str()), expected.string());

    // A folder removed under the program cannot be read back: empty.
    fs::remove(expected);
    EXPECT_EQ(platform::currentDirectory().length(), 0);
}

TEST_F(PlatformTest, TemporaryFilesGetThePermissionsOfANewFile) {
    fs::create_directory(root_ / "game");
    const mode_t oldMask = ::umask(022);
    for (bool textMode : {false, true}) {
        TextString tempPath;
        std::FILE* f = platform::createTempFile(windowsStyle((root_ / "game").string()), textMode, tempPath);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fclose(f), 0);
        // As for any new file, since it replaces a game file.
        EXPECT_EQ(fs::status(tempPath.c_str()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
    }
    ::umask(oldMask);
}

TEST_F(PlatformTest, NewFilesAreNeverWrittenThroughALink) {
    writeFileBytes(root_ / "game.bsp", "game");
    fs::create_symlink(root_ / "game.bsp", root_ / "to-file");
    fs::create_symlink(root_ / "nowhere", root_ / "dangling");
    for (const char* link : {"to-file", "dangling"}) {
        EXPECT_EQ(platform::createNewFile(windowsStyle((root_ / link).string()), false), nullptr) << link;
    }
    EXPECT_EQ(readFileBytes(root_ / "game.bsp"), "game");
    EXPECT_FALSE(fs::exists(root_ / "nowhere"));
}

bool waitForFile(const fs::path& p, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(p)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fs::exists(p);
}

TEST_F(PlatformTest, StartedProgramIsNotOurChild) {
    fs::create_directory(root_ / "mud");
    // The script waits until the test has seen startDetached return, records
    // where it runs, and gives up after about five seconds.
    writeFileBytes(root_ / "mud" / "devov.exe",
               "#!/bin/sh\n"
               "i=0\n"
               "while [ ! -e go ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
               "[ -e go ] && pwd > started\n");
    fs::permissions(root_ / "mud" / "devov.exe", fs::perms::owner_all);
    ASSERT_TRUE(platform::changeDirectory(windowsStyle(root_.string()) + "\\mud\\"));

    EXPECT_TRUE(platform::startDetached("devov.exe"));
    writeFileBytes(root_ / "mud" / "go", "");
    ASSERT_TRUE(waitForFile(root_ / "mud" / "started", std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the write finish
    EXPECT_EQ(readFileBytes(root_ / "mud" / "started"), (root_ / "mud").string() + "\n");
    // The program is not our child: nothing is left to reap.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(PlatformTest, AFileWithoutExecutePermissionDoesNotStart) {
    ASSERT_TRUE(platform::changeDirectory(root_.c_str()));
    writeFileBytes(root_ / "devov.exe", "#!/bin/sh\n");
    fs::permissions(root_ / "devov.exe", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(platform::startDetached("devov.exe"));
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
