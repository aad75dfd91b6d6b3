// What only the Windows implementation shows: attributes that the system sets
// and ignores. The shared promises of platform.h are in platform_contract_test.cpp.

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/console.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

// Explorer marks customised folders read-only; Windows does not honour that
// attribute on folders, so such a folder is still one to write in.
TEST(PlatformWindowsTest, AFolderMarkedReadOnlyIsStillWritable) {
    testsupport::TempDir dir;
    dir.makeDir("marked");
    const std::string folder = dir.file("marked");
    ASSERT_NE(SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_READONLY), 0);
    if ((GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_READONLY) == 0)
        GTEST_SKIP() << "this system does not keep the attribute on folders (Wine)";

    EXPECT_TRUE(platform::isWritableDirectory(folder.c_str()));

    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
