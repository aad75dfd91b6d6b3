// The launch command ends the process, so it runs in a death-test child. In the
// "threadsafe" style the child runs the test again from its start; it finds
// the parent's folder through the environment instead of making its own.

#include <gtest/gtest.h>

#include <wx/button.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/patcher_frame.h"
#include "core/folders.h"
#include "frame_fixture.h"
#include "net/server_address.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "update/worker_control.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderVariable = "ZEPHYR_LAUNCH_TEST_FOLDER";

enum class Setup {
    ClientPresent,   // <work>/mud/devov.exe exists
    ClientMissing,   // <work>/mud exists, without devov.exe
    NoMudFolder,     // the working folder has no "mud" folder
    WorkDirUnknown,  // the working folder has not been recorded yet
};

// Builds the frame in `folder` (the worker, started with it, records that
// folder as the working folder) and presses "Play". Does not return.
void launch(const std::string& folder, Setup setup) {
    platform::changeDirectory(folder.c_str());
    setServerRootForTesting(apptest::closedServerRoot().c_str());
    auto* frame = new PatcherFrame("Zephyr BETA");
    if (setup == Setup::WorkDirUnknown) {
        // Before the worker had recorded it: stop the worker so it can't.
        stopUpdateWorker();
        setWorkDir("");
    }
    wxCommandEvent play(wxEVT_BUTTON, PatcherFrame::ID_LAUNCH);
    play.SetEventObject(frame->m_launchButton);
    frame->m_launchButton->ProcessWindowEvent(play);
}

void writeScript(const testsupport::TempDir& dir, const std::string& relative, const std::string& marker) {
    dir.write(relative, "#!/bin/sh\npwd -P > '" + marker + "'\n");
    fs::permissions(dir.file(relative), fs::perms::owner_all, fs::perm_options::add);
}

// Whether the script at `path` ran or runs: its marker was written, or a
// process still has the script on its command line. Looked at once the
// launching process has ended: the launch returns only after the started
// program has replaced the forked process, so nothing is still on its way.
bool ranOrRuns(const std::string& path, const std::string& marker) {
    if (fs::exists(marker)) return true;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string cmdline = testsupport::readFileBytes(entry.path().string() + "/cmdline");
        if (cmdline.find(path) != std::string::npos) return true;
    }
    return false;
}

bool appearsWithin(const std::string& path, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!testsupport::readFileBytes(path).empty())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class LaunchTest : public ::testing::TestWithParam<Setup> {};

TEST_P(LaunchTest, StartsTheClientFromTheMudFolderOnlyAndExitsWithZero) {
    // With no working folder the client folder is "/mud/", which must not exist here.
    if (GetParam() == Setup::WorkDirUnknown && platform::isDirectory("/mud"))
        GTEST_SKIP() << "/mud exists on this machine";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::unique_ptr<testsupport::TempDir> owned;
    std::string folder;
    if (const char* inherited = std::getenv(kFolderVariable)) {
        folder = inherited;
    } else {
        owned = std::make_unique<testsupport::TempDir>();
        folder = owned->path();
        // A decoy in the folder the command is issued from: it must never run.
        writeScript(*owned, "devov.exe", owned->file("decoy-ran"));
        if (GetParam() == Setup::ClientPresent)
            writeScript(*owned, "mud/devov.exe", owned->file("client-ran"));
        if (GetParam() == Setup::ClientMissing)
            owned->makeDir("mud");
        ::setenv(kFolderVariable, folder.c_str(), 1);
    }

    EXPECT_EXIT(launch(folder, GetParam()), ::testing::ExitedWithCode(0), "");
    ::unsetenv(kFolderVariable);

    if (GetParam() == Setup::ClientPresent) {
        ASSERT_TRUE(appearsWithin(owned->file("client-ran"), 5000ms));
        EXPECT_EQ(owned->read("client-ran"), fs::canonical(owned->file("mud")).string() + "\n");
    }
    EXPECT_FALSE(ranOrRuns(owned->file("devov.exe"), owned->file("decoy-ran")));
}

INSTANTIATE_TEST_SUITE_P(Setups, LaunchTest,
                         ::testing::Values(Setup::ClientPresent, Setup::ClientMissing, Setup::NoMudFolder,
                                           Setup::WorkDirUnknown),
                         [](const ::testing::TestParamInfo<Setup>& info) {
                             switch (info.param) {
                             case Setup::ClientPresent: return std::string("ClientPresent");
                             case Setup::ClientMissing: return std::string("ClientMissing");
                             case Setup::NoMudFolder: return std::string("NoMudFolder");
                             case Setup::WorkDirUnknown: return std::string("WorkDirUnknown");
                             }
                             return std::string();
                         });

}  // namespace
