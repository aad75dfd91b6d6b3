// One update at a time in a working folder: a second run, or a second program's
// start-up fetch, finds the folder's lock taken and touches nothing; and a
// working folder whose name the program would split is never used.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine_fixture.h"
#include "update/startup_fetch.h"
#include "update/update_lock.h"
#include "update/working_folder.h"
#include "platform/platform.h"

namespace enginetest {
namespace {

using Events = std::vector<std::string>;

const char* const kBusyLine = "*** Another update is running in this folder - please try again :/\n";
const char* const kFetchErrorLine = "*** There was an error getting the config file - sorry :/\n";

class UpdateLockTest : public EngineTest {
protected:
    UpdateLockTest() {
        writeWork("current.cfg", "1.0");
        writeWork("maps/a.bsp", "old a");
        server_.setFile("/f/a", "new a");
        serveConfig("OK\n\n1.1 new\n-5\nFILES\n1.1 " + url("/f/a") + " maps\\a.bsp\n-5 end end\n");
    }
    TextString base() const { return TextString(url("/zephyr/1/").c_str()); }
    TextString workFolder() const { return TextString(work_.c_str()); }
};

TEST_F(UpdateLockTest, OneHolderAtATimeAndReleasedWithItsOwner) {
    UpdateLock first;
    ASSERT_TRUE(first.acquire(workFolder()));
    EXPECT_TRUE(first.held());

    // Busy even within one process, and for the folder spelled with the
    // program's trailing backslash.
    UpdateLock second;
    EXPECT_FALSE(second.acquire(TextString((work_ + "\\").c_str())));
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.busy());

    UpdateLock moved(std::move(first));
    EXPECT_FALSE(first.held());
    EXPECT_FALSE(second.acquire(workFolder()));
    {
        UpdateLock gone(std::move(moved));
    }
    EXPECT_TRUE(second.acquire(workFolder()));
    EXPECT_FALSE(second.busy());

    // A folder where no lock file can be made: not held, and not busy either.
    UpdateLock missing;
    EXPECT_FALSE(missing.acquire(TextString((work_ + "/no such folder").c_str())));
    EXPECT_FALSE(missing.busy());
}

// The second copy says so, fetches nothing and leaves every file as it was;
// whether it meets the lock itself or was handed a busy one by its start-up fetch.
TEST_F(UpdateLockTest, RunFindingTheFolderBusyTouchesNothing) {
    UpdateLock otherRun;
    ASSERT_TRUE(otherRun.acquire(workFolder()));
    const std::vector<std::string> before = everything();

    for (bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "busy lock handed over" : "lock taken by the run");
        view_.reset();
        UpdateLock mine;
        if (handedOver) {
            std::ostringstream startupLog;
            EXPECT_FALSE(startupFetch(base(), workFolder(), mine, startupLog));
            EXPECT_EQ("", startupLog.str());
            ASSERT_TRUE(mine.busy());
        }
        EXPECT_EQ(1, runUpdate(base(), workFolder(), view_, &stop_, handedOver ? &mine : nullptr));

        EXPECT_EQ(kBusyLine, view_.logText());
        EXPECT_EQ((Events{"status:Update already running!"}), view_.events);
        EXPECT_TRUE(server_.requests().empty());
        EXPECT_EQ(before, everything());
        EXPECT_EQ("old a", workFile("maps/a.bsp"));
        EXPECT_EQ("1.0", workFile("current.cfg"));
    }

    // Once the other run has ended, the next one updates.
    otherRun.release();
    view_.reset();
    EXPECT_EQ(0, run());
    EXPECT_EQ("new a", workFile("maps/a.bsp"));
    EXPECT_EQ("1.1", workFile("current.cfg"));
}

// The start-up fetch takes the lock and the run it is handed to keeps it:
// nobody else gets in between the two.
TEST_F(UpdateLockTest, StartupFetchHoldsTheLockThroughTheRun) {
    UpdateLock lock;
    std::ostringstream startupLog;
    ASSERT_TRUE(startupFetch(base(), workFolder(), lock, startupLog));
    EXPECT_EQ(fetchLines() + "Config file downloaded!\n", startupLog.str());
    ASSERT_TRUE(lock.held());
    EXPECT_FALSE(UpdateLock().acquire(workFolder()));

    EXPECT_EQ(0, runUpdate(base(), workFolder(), view_, &stop_, &lock));
    EXPECT_EQ("new a", workFile("maps/a.bsp"));
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(UpdateLock().acquire(workFolder()));
}

// On POSIX a backslash is part of a name, but the program takes it for a
// separator: such a working folder would send the files elsewhere.
TEST_F(UpdateLockTest, WorkingFolderWithBackslashInItsNameIsNotUsed) {
    root_.makeDir("work/odd\\name");
    root_.makeDir("work/odd");
    const TextString odd((work_ + "/odd\\name").c_str());
    const std::vector<std::string> before = everything();

    EXPECT_EQ(1, runUpdate(base(), odd, view_, &stop_));
    EXPECT_EQ(kFetchErrorLine, view_.logText());
    EXPECT_EQ((Events{"status:Could not get the server config!"}), view_.events);

    UpdateLock lock;
    std::ostringstream startupLog;
    EXPECT_FALSE(startupFetch(base(), odd, lock, startupLog));
    EXPECT_EQ(kFetchErrorLine, startupLog.str());
    EXPECT_FALSE(lock.held());

    EXPECT_TRUE(server_.requests().empty());
    EXPECT_EQ(before, everything());
}

// A folder whose own name ends in a backslash reads like the program's own
// trailing separator; taken as the current folder it must not lead the run
// into its sibling without the backslash.
TEST_F(UpdateLockTest, CurrentFolderEndingInBackslashIsNotUsed) {
    root_.makeDir("work/odd\\");
    root_.makeDir("work/odd");
    const std::vector<std::string> before = everything();
    const TextString previous = platform::currentDirectory();
    // The platform layer would turn the backslash into a separator: enter the
    // folder by its native name.
    ASSERT_EQ(0, ::chdir((work_ + "/odd\\").c_str()));
    ASSERT_NE(nullptr, std::strstr(platform::currentDirectory().c_str(), "odd\\")) << "not in the odd folder";

    const TextString folder = currentWorkingFolder();
    UpdateLock lock;
    std::ostringstream startupLog;
    const bool fetched = startupFetch(base(), folder, lock, startupLog);
    const int result = runUpdate(base(), folder, view_, &stop_, &lock);
    platform::changeDirectory(previous);

    EXPECT_EQ(0, folder.length());
    EXPECT_FALSE(fetched);
    EXPECT_EQ(1, result);
    EXPECT_EQ(kFetchErrorLine, view_.logText());
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_EQ(before, everything());
}

}  // namespace
}  // namespace enginetest
