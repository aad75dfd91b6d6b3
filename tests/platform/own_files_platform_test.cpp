// The platform calls behind the patcher's own files: exclusive creation, folder
// listing, the advisory lock, and which working folders can be used. The same
// expectations on POSIX and on Windows.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// Set by the build, so one expectation can switch on the platform at run time.
constexpr bool kOnWindows = ZEPHYR_TEST_ON_WINDOWS != 0;

// A path under the temporary folder, given in the program's string type.
TextString at(const testsupport::TempDir& dir, const std::string& relative) {
    return TextString(dir.file(relative).c_str());
}

TEST(OwnFilesPlatformTest, NewFileIsCreatedOnlyWhereNothingIs) {
    testsupport::TempDir dir;
    for (bool textMode : {false, true}) {
        SCOPED_TRACE(textMode ? "text" : "binary");
        const std::string name = textMode ? "new.txt" : "new.bin";
        std::FILE* f = platform::createNewFile(at(dir, name), textMode);
        ASSERT_NE(f, nullptr);
        std::fputs("a\nb", f);
        EXPECT_EQ(std::fclose(f), 0);
        // Text mode writes "\n" as "\r\n" on every platform; binary mode keeps the bytes as
        // written.
        EXPECT_EQ(dir.read(name), textMode ? "a\r\nb" : "a\nb");

        // Anything at the name: nothing is opened and the file keeps its bytes.
        EXPECT_EQ(platform::createNewFile(at(dir, name), textMode), nullptr);
        EXPECT_EQ(dir.read(name), textMode ? "a\r\nb" : "a\nb");
    }
    dir.makeDir("folder");
    // A folder at the name counts as "anything there" and gives no file; a missing parent folder
    // gives none either.
    EXPECT_EQ(platform::createNewFile(at(dir, "folder"), false), nullptr);
    EXPECT_EQ(platform::createNewFile(at(dir, "missing/x"), false), nullptr);
}

TEST(OwnFilesPlatformTest, ListsTheNamesOfAFolder) {
    testsupport::TempDir dir;
    dir.write("a.bsp", "");
    dir.write(".hidden", "");
    dir.makeDir("sub");
    std::vector<TextString> names;
    // The folder is given with a trailing backslash. The order of the names is not fixed, hence
    // the sort; hidden names and subfolders are listed, and the expected list holds no "." or
    // "..".
    ASSERT_TRUE(platform::listFolder(TextString((dir.path() + "\\").c_str()), names));
    std::vector<std::string> sorted;
    for (const TextString& n : names) sorted.push_back(n.c_str());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{".hidden", "a.bsp", "sub"}));

    std::vector<TextString> none;
    // A missing folder gives false and leaves the output empty.
    EXPECT_FALSE(platform::listFolder(at(dir, "missing"), none));
    EXPECT_TRUE(none.empty());
}

TEST(OwnFilesPlatformTest, LockIsExclusiveUntilUnlocked) {
    testsupport::TempDir dir;
    const TextString path = at(dir, "lock");
    platform::LockHandle first = platform::kNoLock;
    ASSERT_EQ(platform::lockFile(path, first), platform::LockResult::kAcquired);

    // A second handle, even in the same process, finds it busy.
    platform::LockHandle second = platform::kNoLock;
    EXPECT_EQ(platform::lockFile(path, second), platform::LockResult::kBusy);
    // A busy lock leaves the handle at kNoLock, so the caller has nothing to unlock.
    EXPECT_EQ(second, platform::kNoLock);

    platform::unlockFile(first);
    ASSERT_EQ(platform::lockFile(path, second), platform::LockResult::kAcquired);
    platform::unlockFile(second);
    EXPECT_TRUE(platform::isRegularFile(path));  // the lock file stays

    platform::LockHandle none = platform::kNoLock;
    // A lock file that cannot be created gives kFailed, which is kept apart from kBusy.
    EXPECT_EQ(platform::lockFile(at(dir, "missing/lock"), none), platform::LockResult::kFailed);
}

TEST(OwnFilesPlatformTest, FolderWithABackslashIsUnusableWhereItIsNoSeparator) {
    EXPECT_TRUE(platform::isUsableFolderName("/home/player/half-life/zp"));
    EXPECT_TRUE(platform::isUsableFolderName("C:/Games/zp"));
    // A backslash inside a name is accepted only on Windows, where it is read as a separator; on
    // POSIX it would become part of a single folder name.
    EXPECT_EQ(platform::isUsableFolderName("/home/player/odd\\name"), kOnWindows);
    EXPECT_EQ(platform::isUsableFolderName("C:\\Games\\zp"), kOnWindows);
}

}  // namespace
