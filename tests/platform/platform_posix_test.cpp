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

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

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

TEST_F(PlatformTest, WritingModes) {
    struct Case {
        const char* mode;
        std::string expected;
    };
    const std::string written = "a\nb\r\n\nend";
    const Case cases[] = {
        {"wa", "a\r\nb\r\r\n\r\nend"},
        {"w", "a\r\nb\r\r\n\r\nend"},
        {"wt", "a\r\nb\r\r\n\r\nend"},
        {"wb", written},
    };
    for (const Case& c : cases) {
        const fs::path file = root_ / "out.txt";
        writeBytes(file, "old contents that must go away");
        std::FILE* f = platform::openFile(file.c_str(), c.mode);
        ASSERT_NE(f, nullptr) << c.mode;
        ASSERT_EQ(std::fwrite(written.data(), 1, written.size(), f), written.size());
        ASSERT_EQ(std::fclose(f), 0);
        EXPECT_EQ(readBytes(file), c.expected) << "mode " << c.mode;
    }
}

TEST_F(PlatformTest, TextModeWriterHandlesLargeWrites) {
    std::string written, expected;
    for (int i = 0; i < 20000; ++i) {
        written += "line " + std::to_string(i) + "\n";
        expected += "line " + std::to_string(i) + "\r\n";
    }
    const fs::path file = root_ / "big.txt";
    std::FILE* f = platform::openFile(file.c_str(), "wa");
    ASSERT_NE(f, nullptr);
    // Mixed-size writes, as a transfer delivers them.
    std::size_t pos = 0, chunk = 1;
    while (pos < written.size()) {
        const std::size_t n = std::min(chunk, written.size() - pos);
        ASSERT_EQ(std::fwrite(written.data() + pos, 1, n, f), n);
        pos += n;
        chunk = chunk * 3 % 9001 + 1;
    }
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(readBytes(file), expected);
}

TEST_F(PlatformTest, WriteErrorsSurfaceInClose) {
    for (const char* mode : {"wa", "wb"}) {
        std::FILE* f = platform::openFile("/dev/full", mode);
        ASSERT_NE(f, nullptr) << mode;
        std::fputs("hello\nworld\n", f);  // buffered: the error shows when flushed
        EXPECT_NE(std::fclose(f), 0) << "mode " << mode;
    }
}

std::vector<std::string> readLines(const fs::path& file) {
    std::unique_ptr<std::istream> in = platform::openTextInput(file.c_str());
    std::vector<std::string> lines;
    if (!in) return lines;
    TextString line;
    while (getline(*in, line)) lines.push_back(line.c_str());
    if (line.length() > 0) lines.push_back(line.c_str());
    return lines;
}

TEST_F(PlatformTest, TextModeReading) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::string longLine(5000, 'x');  // crosses the reader's internal buffer
    const Case cases[] = {
        {"one\r\r\ntwo", {"one\r", "two"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\n\r", {"a\rb", "\r"}},
        {"\r\n\r\n", {"", ""}},
        {longLine + "\r\n" + longLine + "\r\nend", {longLine, longLine, "end"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const fs::path file = root_ / "in.cfg";
        writeBytes(file, c.bytes);
        EXPECT_EQ(readLines(file), c.lines);
    }
}

TEST_F(PlatformTest, TextModeReadingOfWords) {
    // The word reader pushes back the white space after a word; that must work
    // on the text-mode stream too, also where a carriage return was dropped.
    writeBytes(root_ / "words.cfg", "1.5\r\nfirst word\r\n-5\r\n");
    std::unique_ptr<std::istream> in = platform::openTextInput(windowsStyle((root_ / "words.cfg").string()));
    ASSERT_TRUE(in);
    TextString word, line;
    *in >> word;
    EXPECT_STREQ(word.c_str(), "1.5");
    getline(*in, line);
    EXPECT_STREQ(line.c_str(), "");
    getline(*in, line);
    EXPECT_STREQ(line.c_str(), "first word");
    double number = 0;
    *in >> number;
    EXPECT_EQ(number, -5);
}

TEST_F(PlatformTest, BackslashAndDoubledSeparators) {
    const std::string base = root_.string();
    const TextString folder = windowsStyle(base) + "\\\\sub";
    EXPECT_TRUE(platform::makeDirectory(folder + "\\"));
    EXPECT_FALSE(platform::makeDirectory(folder));  // exists already
    EXPECT_TRUE(fs::is_directory(root_ / "sub"));
    EXPECT_TRUE(platform::isDirectory(folder + "\\"));
    EXPECT_FALSE(platform::isRegularFile(folder));

    const TextString file = folder + "\\\\file.txt";
    std::FILE* f = platform::openFile(file, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("data", f);
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(readBytes(root_ / "sub" / "file.txt"), "data");
    EXPECT_TRUE(platform::isRegularFile(file));
    EXPECT_FALSE(platform::isDirectory(file));

    // A rename replaces an existing target.
    writeBytes(root_ / "sub" / "target.txt", "old");
    EXPECT_TRUE(platform::renameFile(file, folder + "\\target.txt"));
    EXPECT_EQ(readBytes(root_ / "sub" / "target.txt"), "data");
    EXPECT_FALSE(fs::exists(root_ / "sub" / "file.txt"));

    EXPECT_TRUE(platform::changeDirectory(folder + "\\"));
    EXPECT_EQ(fs::current_path(), root_ / "sub");
    EXPECT_EQ(std::string(platform::currentDirectory().c_str()), (root_ / "sub").string());
    EXPECT_TRUE(platform::fileInCurrentDirectory("target.txt"));

    EXPECT_TRUE(platform::removeFile(folder + "\\\\target.txt"));
    EXPECT_FALSE(fs::exists(root_ / "sub" / "target.txt"));
    EXPECT_FALSE(platform::removeFile(folder + "\\target.txt"));

    EXPECT_STREQ(platform::nativePath("a\\b\\\\c\\").c_str(), "a/b//c/");
}

TEST_F(PlatformTest, FailuresAreReportedNotFatal) {
    const TextString missing = windowsStyle(root_.string()) + "\\missing";
    EXPECT_EQ(platform::openFile(missing + "\\file.txt", "wa"), nullptr);
    EXPECT_EQ(platform::openFile(missing + "\\file.txt", "wb"), nullptr);
    EXPECT_EQ(platform::openFile(windowsStyle(root_.string()), "wb"), nullptr);  // a folder
    EXPECT_EQ(platform::openFile(windowsStyle(root_.string()) + "\\x", "r"), nullptr);  // not a write mode
    EXPECT_EQ(platform::openTextInput(missing + "\\file.txt"), nullptr);
    EXPECT_FALSE(platform::changeDirectory(missing));
    EXPECT_FALSE(platform::makeDirectory(missing + "\\deeper"));
    EXPECT_FALSE(platform::isDirectory(missing));
    EXPECT_FALSE(platform::isRegularFile(missing));
    EXPECT_FALSE(platform::isDirectory(""));
    EXPECT_FALSE(platform::renameFile(missing + "\\a", missing + "\\b"));
    EXPECT_FALSE(platform::removeFile(missing));
    TextString tempPath("unchanged");
    EXPECT_EQ(platform::createTempFile(missing, false, tempPath), nullptr);
    EXPECT_STREQ(tempPath.c_str(), "unchanged");
    EXPECT_EQ(fs::current_path(), saved_);
}

TEST_F(PlatformTest, CurrentDirectoryOfAnyLength) {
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
}

TEST_F(PlatformTest, FileInCurrentDirectory) {
    ASSERT_TRUE(platform::changeDirectory(root_.c_str()));
    EXPECT_FALSE(platform::fileInCurrentDirectory("current.cfg"));
    fs::create_directory(root_ / "current.cfg");  // a folder of that name does not count
    EXPECT_FALSE(platform::fileInCurrentDirectory("current.cfg"));
    fs::remove(root_ / "current.cfg");
    writeBytes(root_ / "current.cfg", "1.0\r\n");
    EXPECT_TRUE(platform::fileInCurrentDirectory("current.cfg"));
    fs::create_directory(root_ / "other");
    ASSERT_TRUE(platform::changeDirectory("other"));
    EXPECT_FALSE(platform::fileInCurrentDirectory("current.cfg"));
}

TEST_F(PlatformTest, CreateTempFileMakesUniqueFilesInTheFolder) {
    fs::create_directory(root_ / "game");
    const mode_t oldMask = ::umask(022);
    std::vector<std::string> paths;
    for (const TextString& folder : {windowsStyle((root_ / "game").string()),
                                     windowsStyle((root_ / "game").string()) + "\\"}) {
        for (bool textMode : {false, true}) {
            TextString tempPath;
            std::FILE* f = platform::createTempFile(folder, textMode, tempPath);
            ASSERT_NE(f, nullptr);
            std::fputs("x\n", f);
            ASSERT_EQ(std::fclose(f), 0);
            const fs::path p(tempPath.c_str());
            EXPECT_EQ(p.parent_path(), root_ / "game");
            EXPECT_EQ(readBytes(p), textMode ? "x\r\n" : "x\n");
            // Permissions as for any new file, since it replaces a game file.
            EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read);
            paths.push_back(tempPath.c_str());
        }
    }
    ::umask(oldMask);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "game"), fs::directory_iterator()), 4);
}

bool waitForFile(const fs::path& p, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(p)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fs::exists(p);
}

TEST_F(PlatformTest, StartDetachedDoesNotWait) {
    fs::create_directory(root_ / "mud");
    // The script waits until the test has seen startDetached return, records
    // where it runs, and gives up after about five seconds.
    writeBytes(root_ / "mud" / "devov.exe",
               "#!/bin/sh\n"
               "i=0\n"
               "while [ ! -e go ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
               "[ -e go ] && pwd > started\n");
    fs::permissions(root_ / "mud" / "devov.exe", fs::perms::owner_all);
    ASSERT_TRUE(platform::changeDirectory(windowsStyle(root_.string()) + "\\mud\\"));

    EXPECT_TRUE(platform::startDetached("devov.exe"));
    writeBytes(root_ / "mud" / "go", "");
    ASSERT_TRUE(waitForFile(root_ / "mud" / "started", std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the write finish
    EXPECT_EQ(readBytes(root_ / "mud" / "started"), (root_ / "mud").string() + "\n");
    // The program is not our child: nothing is left to reap.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(PlatformTest, StartDetachedReportsWhatCannotStart) {
    ASSERT_TRUE(platform::changeDirectory(root_.c_str()));
    writeBytes(root_ / "plain.exe", "#!/bin/sh\n");
    fs::permissions(root_ / "plain.exe", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directory(root_ / "folder.exe");
    EXPECT_FALSE(platform::startDetached("devov.exe"));   // missing
    EXPECT_FALSE(platform::startDetached("plain.exe"));   // not executable
    EXPECT_FALSE(platform::startDetached("folder.exe"));  // a folder
    EXPECT_FALSE(platform::startDetached("sh"));          // only the current directory counts
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
