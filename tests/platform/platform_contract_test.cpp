// What platform.h promises, checked the same way on POSIX and on Windows: the
// files on disk and the results are the same on both.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr bool kOnWindows = ZEPHYR_TEST_ON_WINDOWS != 0;

// The helper program that stands in for the client; resolved while the current
// directory is still the one the test started in.
const fs::path& startProbe() {
    // A function-local static is initialised on the first call, so fs::absolute uses the current
    // directory of that moment; the fixture's constructor makes that call before any test changes
    // folder.
    static const fs::path probe = fs::absolute(ZEPHYR_START_PROBE);
    return probe;
}

using testsupport::readFileBytes;
using testsupport::writeFileBytes;

// The program's own spelling of a path: backslashes for separators.
TextString windowsStyle(const fs::path& path) {
    // generic_string always uses '/', which is then turned into '\\', for example "/tmp/t/out.txt"
    // into "\\tmp\\t\\out.txt"; the platform calls must accept this on POSIX too.
    std::string s = path.generic_string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return TextString(s.c_str());
}

// Polls every 20 ms until the file exists or the timeout passes; the final check counts a file
// that appears right at the deadline.
bool waitFor(const fs::path& p, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!fs::exists(p) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(p);
}

// A fresh folder per test; the current directory is restored afterwards.
class PlatformContractTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so dir_ exists before root_ is computed from
    // it. fs::canonical resolves links in the temporary path, so later comparisons with
    // currentDirectory() and fs::current_path() match.
    PlatformContractTest() : saved_(fs::current_path()), root_(fs::canonical(dir_.path())) { startProbe(); }
    // The destructor body runs before the members are destroyed, so the process has left the
    // temporary folder when TempDir removes it.
    ~PlatformContractTest() override { fs::current_path(saved_); }

    fs::path saved_;
    testsupport::TempDir dir_;
    fs::path root_;
};

TEST_F(PlatformContractTest, WritingModes) {
    const std::string written = "a\nb\r\n\nend";
    const std::string text = "a\r\nb\r\r\n\r\nend";
    const struct {
        const char* mode;
        std::string expected;
    } cases[] = {{"wa", text}, {"w", text}, {"wt", text}, {"wb", written}};
    for (const auto& c : cases) {
        const fs::path file = root_ / "out.txt";
        // Existing longer contents check that every mode truncates.
        writeFileBytes(file, "old contents that must go away");
        std::FILE* f = platform::openFile(windowsStyle(file), c.mode);
        ASSERT_NE(f, nullptr) << c.mode;
        ASSERT_EQ(std::fwrite(written.data(), 1, written.size(), f), written.size());
        ASSERT_EQ(std::fclose(f), 0);
        EXPECT_EQ(readFileBytes(file), c.expected) << "mode " << c.mode;
    }
}

TEST_F(PlatformContractTest, TextModeWriterHandlesLargeMixedWrites) {
    std::string written, expected;
    for (int i = 0; i < 20000; ++i) {
        written += "line " + std::to_string(i) + "\n";
        expected += "line " + std::to_string(i) + "\r\n";
    }
    const fs::path file = root_ / "big.txt";
    std::FILE* f = platform::openFile(windowsStyle(file), "wa");
    ASSERT_NE(f, nullptr);
    // Mixed-size writes, as a transfer delivers them.
    std::size_t pos = 0, chunk = 1;
    while (pos < written.size()) {
        const std::size_t n = std::min(chunk, written.size() - pos);
        ASSERT_EQ(std::fwrite(written.data() + pos, 1, n, f), n);
        pos += n;
        // Chunk sizes run 1, 4, 13, 40, 121, 364, 1093, 3280, 840 and so on, always between 1 and
        // 9001, so writes of every size cross buffer boundaries and line ends fall at chunk edges.
        chunk = chunk * 3 % 9001 + 1;
    }
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(readFileBytes(file), expected);
}

// Returns the lines as the program's text reader gives them, for example "a\r\nb\r\n" as {"a",
// "b"}. Text left in line after the loop, from a last line without a line end, is added when it is
// not empty.
std::vector<std::string> readLines(const fs::path& file) {
    std::unique_ptr<std::istream> in = platform::openTextInput(windowsStyle(file));
    std::vector<std::string> lines;
    if (!in) return lines;
    TextString line;
    while (getline(*in, line)) lines.push_back(line.c_str());
    if (line.length() > 0) lines.push_back(line.c_str());
    return lines;
}

TEST_F(PlatformContractTest, TextModeReading) {
    const std::string longLine(5000, 'x');  // crosses the POSIX reader's buffer
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"one\r\r\ntwo", {"one\r", "two"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\n\rc", {"a\rb", "\rc"}},
        {"\r\n\r\n", {"", ""}},
        {longLine + "\r\n" + longLine + "\r\nend", {longLine, longLine, "end"}},
        {"", {}},
        // Ctrl-Z ends the text, wherever it stands.
        {"1.5\r\nrest\x1A" "2.0\r\nhidden\r\n", {"1.5", "rest"}},
        {"\x1A" "all hidden\r\n", {}},
        {"a\r\n\x1A\r\nb\r\n", {"a"}},
        {"a\r\x1A\nb", {"a\r"}},
        {longLine + "\x1A" + longLine, {longLine}},
    };
    for (const auto& c : cases) {
        const fs::path file = root_ / "in.cfg";
        writeFileBytes(file, c.bytes);
        EXPECT_EQ(readLines(file), c.lines) << '"' << c.bytes.substr(0, 40) << '"';
    }
}

TEST_F(PlatformContractTest, TextModeReadingOfWords) {
    writeFileBytes(root_ / "words.cfg", "1.5\r\nfirst word\r\n-5\r\n");
    std::unique_ptr<std::istream> in = platform::openTextInput(windowsStyle(root_ / "words.cfg"));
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

TEST_F(PlatformContractTest, BackslashAndDoubledSeparatorsAndRename) {
    // The C++ literal "\\\\" is two backslashes, so the path holds a doubled separator, which must
    // still name root_/sub.
    const TextString folder = windowsStyle(root_) + "\\\\sub";
    // A trailing separator is accepted; the second call fails only because the folder now exists.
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
    EXPECT_EQ(readFileBytes(root_ / "sub" / "file.txt"), "data");
    EXPECT_TRUE(platform::isRegularFile(file));
    EXPECT_FALSE(platform::isDirectory(file));

    // A rename replaces an existing target.
    writeFileBytes(root_ / "sub" / "target.txt", "old");
    // The rename overwrites target.txt, which already exists, and the source name disappears.
    EXPECT_TRUE(platform::renameFile(file, folder + "\\target.txt"));
    EXPECT_EQ(readFileBytes(root_ / "sub" / "target.txt"), "data");
    EXPECT_FALSE(fs::exists(root_ / "sub" / "file.txt"));

    EXPECT_TRUE(platform::changeDirectory(folder + "\\"));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), root_ / "sub"));
    // currentDirectory() must return the same spelling as the canonical root_ joined with "sub".
    EXPECT_EQ(fs::path(platform::currentDirectory().c_str()), root_ / "sub");
    EXPECT_TRUE(platform::fileInCurrentDirectory("target.txt"));

    EXPECT_TRUE(platform::removeFile(folder + "\\\\target.txt"));
    EXPECT_FALSE(fs::exists(root_ / "sub" / "target.txt"));
    // Removing a file that is already gone reports false.
    EXPECT_FALSE(platform::removeFile(folder + "\\target.txt"));
}

TEST_F(PlatformContractTest, FailuresAreReportedNotFatal) {
    const TextString missing = windowsStyle(root_) + "\\missing";
    // Each failing call returns null or false and the test carries on; "r" is refused because
    // openFile only opens for writing.
    EXPECT_EQ(platform::openFile(missing + "\\file.txt", "wa"), nullptr);
    EXPECT_EQ(platform::openFile(missing + "\\file.txt", "wb"), nullptr);
    EXPECT_EQ(platform::openFile(windowsStyle(root_), "wb"), nullptr);        // a folder
    EXPECT_EQ(platform::openFile(windowsStyle(root_) + "\\x", "r"), nullptr);  // not a write mode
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
    // A failed createTempFile leaves the output path as it was.
    EXPECT_STREQ(tempPath.c_str(), "unchanged");
    // A failed changeDirectory leaves the process in the folder it started in.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), saved_));
}

TEST_F(PlatformContractTest, TemporaryFilesAreNewAndUniqueInTheirFolder) {
    fs::create_directory(root_ / "game");
    writeFileBytes(root_ / "game" / "maps.bsp", "existing");
    std::vector<fs::path> paths;
    // Two spellings of the folder, with and without a trailing separator, times two modes give
    // four temporary files.
    for (const TextString& folder : {windowsStyle(root_ / "game"), windowsStyle(root_ / "game") + "\\"}) {
        for (bool textMode : {false, true}) {
            TextString tempPath;
            std::FILE* f = platform::createTempFile(folder, textMode, tempPath);
            ASSERT_NE(f, nullptr);
            std::fputs("x\n", f);
            ASSERT_EQ(std::fclose(f), 0);
            const fs::path p(tempPath.c_str());
            EXPECT_TRUE(fs::equivalent(p.parent_path(), root_ / "game")) << p;
            EXPECT_EQ(readFileBytes(p), textMode ? "x\r\n" : "x\n");
            paths.push_back(fs::canonical(p));
        }
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());
    // Four temporary files plus maps.bsp make five entries; maps.bsp must keep its bytes.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "game"), fs::directory_iterator()), 5);
    EXPECT_EQ(readFileBytes(root_ / "game" / "maps.bsp"), "existing");
}

TEST_F(PlatformContractTest, FileInCurrentDirectoryIsARegularFileThere) {
    ASSERT_TRUE(platform::changeDirectory(windowsStyle(root_)));
    EXPECT_FALSE(platform::fileInCurrentDirectory("current.cfg"));
    fs::create_directory(root_ / "current.cfg");  // a folder of that name does not count
    EXPECT_FALSE(platform::fileInCurrentDirectory("current.cfg"));
    fs::remove(root_ / "current.cfg");
    writeFileBytes(root_ / "current.cfg", "1.0\r\n");
    EXPECT_TRUE(platform::fileInCurrentDirectory("current.cfg"));
    fs::create_directory(root_ / "other");
    ASSERT_TRUE(platform::changeDirectory("other"));
    // Only the current folder is searched: the file one level up is not found from "other".
    EXPECT_FALSE(platform::fileInCurrentDirectory("current.cfg"));
}

TEST_F(PlatformContractTest, DeviceNamesAreNeverRegularFiles) {
    ASSERT_TRUE(platform::changeDirectory(windowsStyle(root_)));
    const struct {
        const char* name;
        bool regular;
    } cases[] = {
        {"NUL", false}, {"nul", false}, {"CON", false}, {"con.cfg", false}, {"Aux .txt", false},
        {"prn", false}, {"COM1", false}, {"lpt9.txt", false},
        {"nul2", true}, {"console.cfg", true}, {"com10", true}, {"lpt0", true},
    };
    for (const auto& c : cases) {
        // Windows has no file by a device name; on POSIX one is made, and
        // still does not count.
        if (c.regular || !kOnWindows) writeFileBytes(root_ / c.name, "x");
        EXPECT_EQ(platform::fileInCurrentDirectory(c.name), c.regular) << c.name;
        // The same answer is expected for a bare name and for a full path ending in that name.
        EXPECT_EQ(platform::isRegularFile(c.name), c.regular) << c.name;
        EXPECT_EQ(platform::isRegularFile(windowsStyle(root_) + "\\" + c.name), c.regular) << c.name;
    }
}

TEST_F(PlatformContractTest, BitmapsAreFoundByNameInAnyLetterCase) {
    platform::ResourceBytes exact{nullptr, 0};
    ASSERT_TRUE(platform::findBitmapResource("zephyrlogo", exact));
    for (const char* name : {"ZephyrLogo", "ZEPHYRLOGO", "zephyrLOGO"}) {
        platform::ResourceBytes bytes{nullptr, 0};
        ASSERT_TRUE(platform::findBitmapResource(name, bytes)) << name;
        EXPECT_EQ(bytes.size, exact.size) << name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data), bytes.size),
                  std::string(reinterpret_cast<const char*>(exact.data), exact.size));
    }
    for (const char* name : {"WizTest", "WIZTEST2"}) {
        platform::ResourceBytes bytes{nullptr, 0};
        EXPECT_TRUE(platform::findBitmapResource(name, bytes)) << name;
    }
    platform::ResourceBytes none{nullptr, 0};
    EXPECT_FALSE(platform::findBitmapResource("zephyrlogo2", none));
    // A null name is reported as not found, not dereferenced.
    EXPECT_FALSE(platform::findBitmapResource(nullptr, none));
}

TEST_F(PlatformContractTest, StartsTheProgramInTheCurrentFolderWithoutWaiting) {
    fs::create_directory(root_ / "mud");
    // The probe is copied under the client's name into the folder it will be started from.
    fs::copy_file(startProbe(), root_ / "mud" / "devov.exe");
    ASSERT_TRUE(platform::changeDirectory(windowsStyle(root_) + "\\mud\\"));

    ASSERT_TRUE(platform::startDetached("devov.exe"));
    // The program waits for this file: had the start waited for the program,
    // it would not have returned yet.
    writeFileBytes(root_ / "mud" / "go", "");
    ASSERT_TRUE(waitFor(root_ / "mud" / "started", std::chrono::seconds(30)));
    // The probe writes its working folder into "started", which must be the folder the start was
    // made from.
    EXPECT_TRUE(fs::equivalent(fs::path(readFileBytes(root_ / "mud" / "started")), root_ / "mud"));

    // Windows keeps a folder that a running program works in; wait for the end.
    fs::current_path(saved_);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code ec;
    // Removal is retried every 50 ms until the folder is gone or 30 seconds pass; errors are
    // ignored because the folder may still be in use.
    while (fs::remove_all(root_ / "mud", ec), fs::exists(root_ / "mud") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(PlatformContractTest, StartsOnlyARegularFileInTheCurrentFolder) {
    // A program by that name in another folder, and programs the system would
    // find on its search path, are never started.
    fs::create_directory(root_ / "elsewhere");
    fs::copy_file(startProbe(), root_ / "elsewhere" / "devov.exe");
    writeFileBytes(root_ / "elsewhere" / "go", "");
    fs::create_directory(root_ / "game");
    ASSERT_TRUE(platform::changeDirectory(windowsStyle(root_ / "game")));

    // Only a regular file in the current folder may be started.
    EXPECT_FALSE(platform::startDetached("devov.exe"));  // missing here
    fs::create_directory(root_ / "game" / "devov.exe");
    // A folder named like the program is not a program.
    EXPECT_FALSE(platform::startDetached("devov.exe"));  // a folder
    // Windows would search the test program's own folder (where the probe
    // is), then the system's; POSIX the PATH.
    const std::string probeName = startProbe().filename().string();
    for (const char* onSearchPath : {probeName.c_str(), "sh", "cmd.exe", "notepad.exe"})
        EXPECT_FALSE(platform::startDetached(onSearchPath)) << onSearchPath;
    // An empty name and a null name both give false.
    EXPECT_FALSE(platform::startDetached(""));
    EXPECT_FALSE(platform::startDetached(nullptr));

    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a wrong start would have written by now
    EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "started"));
}

TEST_F(PlatformContractTest, RunProgramPassesEveryArgumentWholeAndReturnsItsStatus) {
    fs::create_directory(root_ / "a folder");
    const fs::path out = root_ / "a folder" / "args.txt";
    const std::vector<std::string> args = {
        "plain", "with blank", "quote\"inside", "trailing\\", "C:\\dir\\", "", "\\\\\"", "a\\b\\\\c", "tab\there",
    };
    std::vector<std::string> argv = {startProbe().string(), "--args", out.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(platform::runProgram(argv), 7);
    std::string expected;
    for (const std::string& a : args) expected += a + "\n";
    EXPECT_EQ(readFileBytes(out), expected);

    // A program that cannot be started and an empty argument list both give -1 instead of a
    // status.
    EXPECT_EQ(platform::runProgram({(root_ / "missing.exe").string()}), -1);
    EXPECT_EQ(platform::runProgram({}), -1);
}

TEST_F(PlatformContractTest, WritableDirectoryIsAFolder) {
    EXPECT_TRUE(platform::isWritableDirectory(windowsStyle(root_)));
    EXPECT_TRUE(platform::isWritableDirectory(windowsStyle(root_) + "\\"));
    writeFileBytes(root_ / "file", "x");
    // A regular file and a missing path are both rejected.
    EXPECT_FALSE(platform::isWritableDirectory(windowsStyle(root_ / "file")));
    EXPECT_FALSE(platform::isWritableDirectory(windowsStyle(root_ / "missing")));
}

// The ANSI calls of the Windows runtime cannot return a current folder longer
// than their limit: the folder then comes back empty, which the program treats
// as unreadable. POSIX returns any length.
TEST_F(PlatformContractTest, AnOverlongCurrentFolderIsWholeOrEmpty) {
    ASSERT_TRUE(platform::changeDirectory(windowsStyle(root_)));
    fs::path expected = root_;
    const std::string component(60, 'd');
    bool entered = true;
    int depth = 0;
    // Six levels of 60 characters add 61 each, up to 366 characters on top of root_. The loop
    // stops at the first folder the system will not enter, and depth counts only the levels
    // entered.
    for (int i = 0; i < 6 && entered; ++i) {
        ASSERT_TRUE(platform::makeDirectory(component.c_str()));
        entered = platform::changeDirectory(component.c_str());
        if (entered) {
            expected /= component;
            ++depth;
        }
    }
    const TextString cwd = platform::currentDirectory();
    if (!kOnWindows) {
        EXPECT_EQ(fs::path(cwd.c_str()), expected);
    } else if (expected.string().size() >= 260) {
        EXPECT_EQ(cwd.length(), 0) << cwd.c_str();
    } else {
        EXPECT_EQ(fs::path(cwd.c_str()), expected);  // the system refused to go deeper
    }
    // Removed level by level with short relative names, which the Windows
    // calls accept where the whole path would be too long.
    std::error_code ec;
    // The last folder was created but not entered, so it is removed from where the process stands
    // before climbing.
    if (!entered) fs::remove(component, ec);
    for (int i = 0; i < depth; ++i) {
        // Each step up uses ".." and removes the level below by its short name; depth steps bring
        // the process back to root_.
        ASSERT_TRUE(platform::changeDirectory(".."));
        fs::remove(component, ec);
    }
    fs::current_path(saved_);
}

}  // namespace
