// An update process killed in the middle of a large download leaves the old
// file intact, and the next run completes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine_fixture.h"

extern char** environ;

namespace enginetest {
namespace {

class KillTest : public EngineTest {};

TEST_F(KillTest, KilledDownloadLeavesOldFileAndNextRunCompletes) {
    writeWork("current.cfg", "1");
    writeWork("maps/big.bsp", "the old map");
    std::string body(2 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    server_.setTrickle("/f/big", body, 16 * 1024, std::chrono::milliseconds(50));
    serveConfig("OK\n\n2 v\n-5\nFILES\n2 " + url("/f/big") + " maps\\big.bsp\n-5\n");

    const std::string baseUrl = url("/zephyr/1/");
    const std::string output = root_.file("runner.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(UPDATE_RUNNER_PATH), const_cast<char*>(baseUrl.c_str()),
                    const_cast<char*>(work_.c_str()), nullptr};
    pid_t child = -1;
    ASSERT_EQ(0, posix_spawn(&child, UPDATE_RUNNER_PATH, &actions, nullptr, argv, environ));
    posix_spawn_file_actions_destroy(&actions);

    // Kill it once a good part of the file has arrived.
    bool midway = false;
    for (int i = 0; i < 1500 && !midway; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        midway = root_.read("work/" + partFile("maps/big.bsp")).size() > 64 * 1024;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(midway) << root_.read("runner.out");
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ("the old map", workFile("maps/big.bsp"));
    EXPECT_EQ("1", workFile("current.cfg"));

    server_.setFile("/f/big", body);
    run();

    EXPECT_EQ(body, workFile("maps/big.bsp"));
    EXPECT_FALSE(workExists(partFile("maps/big.bsp")));
    EXPECT_EQ("2", workFile("current.cfg"));
}

}  // namespace
}  // namespace enginetest
