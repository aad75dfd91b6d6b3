// zephyr-update's view: the log passes through unchanged, the progress line
// never mixes into it, and the outdated notice is a block on standard error.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "updater/console_view.h"

namespace updater {
namespace {

TEST(ConsoleViewTest, ProgressLineIsClearedBeforeLogLinesOnTheSameTerminal) {
    const std::string line = "\rFile 1 of 2: 0 B\033[K";
    const std::string clear = "\r\033[K";
    struct Case {
        const char* name;
        bool showProgress;
        bool logOnSameTerminal;
        std::string afterLogLine;  // on the terminal once a log line was written
        std::string atEnd;
    };
    const Case cases[] = {
        {"standard error redirected", false, true, "", ""},
        {"log in a file: the line stays", true, false, line, line + clear},
        {"log on the terminal: cleared first", true, true, line + clear, line + clear},
    };
    for (const Case& c : cases) {
        std::ostringstream log, terminal;
        ConsoleView view(log, terminal, c.showProgress, c.logOnSameTerminal);
        view.downloadProgress(1, 2, 0);
        view.log() << "   Finished! " << "GOOD" << std::endl;
        EXPECT_EQ(c.afterLogLine, terminal.str()) << c.name;
        view.finish();
        EXPECT_EQ(c.atEnd, terminal.str()) << c.name;
        EXPECT_EQ("   Finished! GOOD\n", log.str()) << c.name;
    }
}

TEST(ConsoleViewTest, OutdatedNoticeGoesToTheTerminalAsABlock) {
    std::ostringstream log, terminal;
    ConsoleView view(log, terminal, false, false);
    EXPECT_FALSE(view.outdatedNoticeShown());
    view.setStatus("No Updates Needed!");
    view.showOutdatedNotice("Your version is outdated!\n Try getting a new version!\n a or\n b");
    EXPECT_TRUE(view.outdatedNoticeShown());
    EXPECT_EQ("Your version is outdated!\n Try getting a new version!\n a or\n b\n", terminal.str());
    EXPECT_EQ("", log.str());
}

}  // namespace
}  // namespace updater
