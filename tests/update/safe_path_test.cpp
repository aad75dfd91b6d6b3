/*
 * Checks the two path rules of update/safe_path.h: isSafeRelativePath refuses names that could
 * leave the working folder, hit a device name or use the reserved .zephyr- prefix in any letter
 * case, and namesVersionFile picks out the top-level current.cfg.
 */
#include <gtest/gtest.h>

#include "update/safe_path.h"

namespace {

TEST(SafePathTest, RefusesPathsThatCouldLeaveTheWorkingFolder) {
    for (const char* path :
         {"", "..", "..\\x", "a\\..\\..\\x", "a/../x", "\\x", "/x", "C:\\x", "C:x", "a:b", "a\\\\b", "a//b",
          "a\\", ".", "a\\.\\b", "x.", "x ", "maps\\x.", "con", "CON", "con.txt", "Con.tar.gz", "con .txt",
          "maps\\aux", "prn.cfg", "nul\\a", "COM1", "com9.bsp", "lpt1", "LPT9.txt", ".zephyr-lock",
          ".Zephyr-part-0123456789abcdef", "maps\\.zephyr-x\\a.bsp"}) {
        EXPECT_FALSE(isSafeRelativePath(path)) << '"' << path << '"';
    }
    // A literal would end at the NUL, so the TextString carries it as a real character after an
    // otherwise valid name.
    EXPECT_FALSE(isSafeRelativePath(TextString("a.bsp") + '\0'));
}

TEST(SafePathTest, AcceptsOrdinaryPaths) {
    // Near misses pass: con2, com10, lpt0 and COM are not device names, and current.cfg is a safe
    // path even though it is skipped as the version file.
    for (const char* path : {"a.bsp", "maps\\a.bsp", "gfx\\env\\sky.tga", "maps/a.bsp", "liblist.gam",
                             "console.txt", "con2.txt", "com10", "lpt0.bsp", "COM", "...a", ".hidden",
                             "a b.txt", "x.y.z", "maps\\current.cfg", "current.cfg.bak",
                             "current.cfg", "a.zephyr-part", "zephyr-lock", ".zephyr"}) {
        EXPECT_TRUE(isSafeRelativePath(path)) << '"' << path << '"';
    }
}

TEST(SafePathTest, VersionFileIsTheWorkingFoldersCurrentCfgInAnyCase) {
    for (const char* path : {"current.cfg", "Current.CFG", "CURRENT.cfg"}) EXPECT_TRUE(namesVersionFile(path)) << path;
    for (const char* path : {"maps\\current.cfg", "current.cfg.bak", "xcurrent.cfg", "current.cf"})
        EXPECT_FALSE(namesVersionFile(path)) << path;
}

}  // namespace
