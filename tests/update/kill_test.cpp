// An update process killed in the middle of a large download leaves the old
// file intact, and the next run completes; killed at any moment, it leaves
// every file and the version record old or new, never cut.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"

extern char** environ;

namespace enginetest {
namespace {

class KillTest : public EngineTest {
protected:
    // Starts the update process on the working folder, its output in runner.out.
    pid_t startRunner() {
        const std::string baseUrl = url("/zephyr/1/");
        const std::string output = root_.file("runner.out");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char* argv[] = {const_cast<char*>(UPDATE_RUNNER_PATH), const_cast<char*>(baseUrl.c_str()),
                        const_cast<char*>(work_.c_str()), nullptr};
        pid_t child = -1;
        EXPECT_EQ(0, posix_spawn(&child, UPDATE_RUNNER_PATH, &actions, nullptr, argv, environ));
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }
};

TEST_F(KillTest, KilledDownloadLeavesOldFileAndNextRunCompletes) {
    writeWork("current.cfg", "1");
    writeWork("maps/big.bsp", "the old map");
    std::string body(2 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    server_.setTrickle("/f/big", body, 16 * 1024, std::chrono::milliseconds(50));
    serveConfig("OK\n\n2 v\n-5\nFILES\n2 " + url("/f/big") + " maps\\big.bsp\n-5\n");

    const pid_t child = startRunner();
    ASSERT_GT(child, 0);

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

// Small files, so a run takes milliseconds and random kills land in every step,
// the version record included.
TEST_F(KillTest, KilledAtAnyMomentLeavesFilesAndRecordOldOrNew) {
    const std::vector<std::string> names = {"a.bsp", "maps/b.wad", "c.txt"};
    std::string config = "OK\n\n1 old\n2 new\n-5\nFILES\n";
    for (const std::string& name : names) {
        server_.setFile("/f/" + name, "new " + name + std::string(20000, 'n'));
        std::string path = name;
        for (char& c : path) c = c == '/' ? '\\' : c;
        config += "2 " + url("/f/" + name) + " " + path + "\n";
    }
    serveConfig(config + "-5 end end\n");
    auto reset = [&] {
        writeWork("current.cfg", "1");
        for (const std::string& name : names) writeWork(name, "old " + name);
    };

    // How long a whole run takes here.
    reset();
    const auto start = std::chrono::steady_clock::now();
    pid_t child = startRunner();
    int status = 0;
    waitpid(child, &status, 0);
    const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ("2", workFile("current.cfg")) << root_.read("runner.out");

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long long> moment(0, runTime.count());
    for (int round = 0; round < 30; ++round) {
        reset();
        child = startRunner();
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        kill(child, SIGKILL);
        waitpid(child, &status, 0);

        const std::string record = workFile("current.cfg");
        SCOPED_TRACE("round " + std::to_string(round) + ", record \"" + record + "\"");
        ASSERT_TRUE(record == "1" || record == "2");
        for (const std::string& name : names) {
            const std::string bytes = workFile(name);
            const std::string fresh = "new " + name + std::string(20000, 'n');  // no line ends to convert
            ASSERT_TRUE(bytes == "old " + name || bytes == fresh) << name << ": " << bytes.size() << " bytes";
            if (record == "2") {
                ASSERT_EQ(fresh, bytes) << name;
            }
        }
    }

    // The next run completes and clears what the killed ones left.
    run();
    EXPECT_EQ("2", workFile("current.cfg"));
    for (const std::string& entry : everything())
        EXPECT_EQ(std::string::npos, entry.find(".zephyr-part-")) << entry;
}

}  // namespace
}  // namespace enginetest
