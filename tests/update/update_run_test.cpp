// Whole update runs against the loopback server: the complete log, the view's
// calls (status texts, gauge, done button, status page) and the files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/folders.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

using Events = std::vector<std::string>;

// The closing lines of a run whose downloads all succeeded. A run with a failed file still prints
// the hyphen line, but a failure line follows it in place of the congratulations.
const char* const kUpdateTail =
    "-----------------------------\n"
    "Congratulations, your ZP has been updated!\n";
// Written only when an update is needed. The prompt ends in "> " without a newline, so the next
// hyphen line continues on the same line of the log.
const char* const kPromptLines =
    "It has been determined that you need to update!\n"
    "Would you like to update now [yes or no] > -----------------------------------\n";

class UpdateRunTest : public EngineTest {
protected:
    // The status page event: folder() is joined straight to "status.html", so it carries its own
    // trailing separator. The same holds where file paths are built from it below.
    std::string page() const { return "page:" + folder() + "status.html"; }
    // The log up to and including the hyphen line after the status page.
    std::string head() const { return fetchLines() + "Config file downloaded!\n------------------------\n"; }
};

// The recorded version equals the latest one, so there is no prompt and no download. The gauge is
// set to range 0 with done enabled, and only then filled to 1 of 1.
TEST_F(UpdateRunTest, NoUpdateNeededFinishesWithoutTouchingCurrentCfg) {
    writeWork("current.cfg", "1.1");
    serveConfig("OK\nsecond line\n1.0 First\n1.1 Second\n-5\nFILES\n"
                "1.1 " + url("/f/a.bsp") + " maps\\a.bsp\n-5 end end\n");

    EXPECT_EQ(0, run());

    EXPECT_EQ(head() + "Updates you need:\nFiles to update:\nLatest ZP version: 1.1 - Your ZP version: 1.1\n",
              view_.logText());
    EXPECT_EQ((Events{page(), "status:No Updates Needed!", "status:Done Config...", "range:0", "done",
                      "redraw", "range:1", "value:1"}),
              view_.events);
    EXPECT_EQ("1.1", workFile("current.cfg"));
    // The file entry is for 1.1, which is not newer than the current 1.1, so no folder is made for
    // it.
    EXPECT_FALSE(workExists("maps"));
    EXPECT_EQ(folder(), std::string(workDir().c_str()));
}

TEST_F(UpdateRunTest, UpdatesSeveralVersionsWithTextAndBinaryFilesInNestedFolders) {
    writeWork("current.cfg", "1.0");
    // Holds a NUL, CR-LF, LF and 0xff. The length 9 is given because the NUL would end a plain C
    // string early. The literal is split after "\xff" so that "B" is not read as another hex
    // digit.
    const std::string binary("\x00\x01\n\r\n\xff" "BSP", 9);
    server_.setFile("/f/a.bsp", "old version of a");
    server_.setFile("/f/sky.tga", binary);
    server_.setFile("/f/readme.txt", "line one\nline two\n");
    server_.setFile("/f/liblist.gam", "game \"Zephyr\"\n");
    server_.setFile("/f/a.TXT", "upper\n");
    // The layout is: a status line, a free second line, "version description" lines up to -5,
    // FILES, then "version URL path" lines up to -5. Paths use backslashes. 1.2 has no
    // description.
    serveConfig("OK\n\n1.0 First release\n1.1 New sky textures\n1.2\n-5\nFILES\n"
                "1.0 " + url("/f/a.bsp") + " maps\\a.bsp\n"
                "1.1 " + url("/f/sky.tga") + " gfx\\env\\sky.tga\n"
                "1.2 " + url("/f/readme.txt") + " docs\\readme.txt\n"
                "1.2 " + url("/f/liblist.gam") + " liblist.gam\n"
                "1.2 " + url("/f/a.TXT") + " a.TXT\n"
                "-5 end end\n");

    EXPECT_EQ(0, run());

    const std::string f = folder();
    // 1.0 is not newer than the current 1.0, so only the 1.1 and 1.2 versions and their four files
    // are listed. The current version prints as "1". Each file is logged as the full local path
    // followed by its URL, and one "Finished! GOOD" line is written per download.
    EXPECT_EQ(head() +
                  "Updates you need:\n"
                  "#: 1.1 /  New sky textures\n"
                  "#: 1.2 / \n"
                  "Files to update:\n" +
                  f + "gfx\\env\\sky.tga - " + url("/f/sky.tga") + "\n" +
                  f + "docs\\readme.txt - " + url("/f/readme.txt") + "\n" +
                  f + "liblist.gam - " + url("/f/liblist.gam") + "\n" +
                  f + "a.TXT - " + url("/f/a.TXT") + "\n" +
                  "Latest ZP version: 1.2 - Your ZP version: 1\n" + kPromptLines +
                  "   Finished! GOOD\n   Finished! GOOD\n   Finished! GOOD\n   Finished! GOOD\n" +
                  kUpdateTail,
              view_.logText());
    // The gauge range is the count of files to fetch, here 4. Before each file the value is set to
    // that file's index (0 to 3). After completion the gauge is set to 1 of 1.
    EXPECT_EQ((Events{page(), "status:Updates needed!", "status:While loop", "status:Done Config...",
                      "range:4", "status:Downloading updates...",
                      "value:0", "status:Downloading update: gfx\\env\\sky.tga",
                      "value:1", "status:Downloading update: docs\\readme.txt",
                      "value:2", "status:Downloading update: liblist.gam",
                      "value:3", "status:Downloading update: a.TXT",
                      "status:Update completed!", "range:1", "value:1", "done", "redraw"}),
              view_.events);
    EXPECT_EQ(binary, workFile("gfx/env/sky.tga"));
    // Text files (.txt, .gam) are rewritten with CR-LF line endings, while the binary file arrives
    // byte for byte.
    EXPECT_EQ("line one\r\nline two\r\n", workFile("docs/readme.txt"));
    EXPECT_EQ("game \"Zephyr\"\r\n", workFile("liblist.gam"));
    EXPECT_EQ("upper\n", workFile("a.TXT"));  // the extension's case counts
    EXPECT_FALSE(workExists("maps"));         // 1.0 is not newer
    EXPECT_EQ("1.2", workFile("current.cfg"));
    // Besides the updated files, the folder holds the lock file, the fetched serverconfig.cfg and
    // status.html.
    EXPECT_EQ((std::vector<std::string>{"work", "work/.zephyr-lock", "work/a.TXT", "work/current.cfg", "work/docs",
                                        "work/docs/readme.txt", "work/gfx", "work/gfx/env",
                                        "work/gfx/env/sky.tga", "work/liblist.gam",
                                        "work/serverconfig.cfg", "work/status.html"}),
              everything());
}

// The status line marks the client outdated only when it begins with an
// upper-case X; an outdated client reads nothing more and finishes as a run
// without update, with no latest version to print.
TEST_F(UpdateRunTest, OnlyAnUpperCaseXMarksTheClientOutdated) {
    struct Case {
        const char* statusLine;
        bool outdated;
    };
    // Only a line whose first character is "X" counts, whatever follows it. A lower-case x, a
    // leading space and an empty line all leave the client current.
    for (const Case c : {Case{"X", true}, Case{"Xyz anything", true}, Case{"xyz", false},
                         Case{" X", false}, Case{"", false}}) {
        SCOPED_TRACE(c.statusLine);
        view_.reset();
        writeWork("current.cfg", "1.1");
        // The config has a single version equal to the current one and no FILES section.
        serveConfig(std::string(c.statusLine) + "\nline two\n1.1 Same\n-5\n");

        EXPECT_EQ(0, run());

        Events expected{page()};
        std::string log = head() + "Updates you need:\nFiles to update:\n";
        // For an outdated client, the notice comes right after the status page and the "Latest ZP
        // version" line is left out. The events that follow are the same in both cases.
        if (c.outdated) {
            expected.push_back("notice:" + std::string(outdatedNoticeText().c_str()));
        } else {
            log += "Latest ZP version: 1.1 - Your ZP version: 1.1\n";
        }
        for (const char* e : {"status:No Updates Needed!", "status:Done Config...", "range:0", "done",
                              "redraw", "range:1", "value:1"})
            expected.push_back(e);
        EXPECT_EQ(expected, view_.events);
        EXPECT_EQ(log, view_.logText());
    }
}

TEST_F(UpdateRunTest, OutdatedNoticeHasFourAddressLines) {
    const std::string text = outdatedNoticeText().c_str();
    const std::string intro = "Your version is outdated!\n Try getting a new version!\n";
    ASSERT_EQ(intro, text.substr(0, intro.size()));
    std::vector<std::string> lines;
    std::string rest = text.substr(intro.size());
    // Each piece before a newline is pushed and the rest kept. The text after the last newline is
    // pushed below, so " a or\n b" yields " a or" and " b".
    for (std::size_t nl; (nl = rest.find('\n')) != std::string::npos; rest = rest.substr(nl + 1))
        lines.push_back(rest.substr(0, nl));
    lines.push_back(rest);
    ASSERT_EQ(4u, lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(' ', lines[i][0]);
        // The size check keeps compare's start position inside the line. Only the first three
        // lines must end in " or".
        EXPECT_EQ(i < 3, lines[i].size() > 3 && lines[i].compare(lines[i].size() - 3, 3, " or") == 0);
    }
}

// Versions are listed as 1.0, 1.3, 1.2 with 1.1 current. Both 1.3 and 1.2 are needed, yet the
// latest, and the value stored in current.cfg, is 1.2, the last line.
TEST_F(UpdateRunTest, LatestVersionIsTheLastListedNotTheGreatest) {
    writeWork("current.cfg", "1.1");
    server_.setFile("/f/b", "B");
    serveConfig("OK\n\n1.0 a\n1.3 c\n1.2 b\n-5\nFILES\n1.2 " + url("/f/b") + " b.bin\n-5\n");

    run();

    EXPECT_NE(std::string::npos,
              view_.logText().find("Updates you need:\n#: 1.3 /  c\n#: 1.2 /  b\nFiles to update:\n"));
    EXPECT_NE(std::string::npos, view_.logText().find("Latest ZP version: 1.2 - Your ZP version: 1.1\n"));
    EXPECT_EQ("1.2", workFile("current.cfg"));
}

// The second entry repeats the exact path of the first and is skipped without a request.
// maps\A.bsp differs only in case and is fetched as a separate file. The trailing "x y" after -5
// is accepted.
TEST_F(UpdateRunTest, DuplicatePathIsSkippedButCountedInTheGauge) {
    writeWork("current.cfg", "1");
    server_.setFile("/f/first", "first");
    server_.setFile("/f/second", "second");
    server_.setFile("/f/other", "other");
    serveConfig("OK\n\n2 v\n-5\nFILES\n"
                "2 " + url("/f/first") + " maps\\a.bsp\n"
                "2 " + url("/f/second") + " maps\\a.bsp\n"
                "2 " + url("/f/other") + " maps\\A.bsp\n-5 x y\n");

    run();

    const std::string f = folder();
    EXPECT_NE(std::string::npos,
              view_.logText().find("Files to update:\n" + f + "maps\\a.bsp - " + url("/f/first") + "\n" + f +
                                   "maps\\A.bsp - " + url("/f/other") + "\nLatest"));
    // Three entries, but only two downloads, so two "Finished!" lines.
    EXPECT_NE(std::string::npos, view_.logText().find(std::string(kPromptLines) +
                                                      "   Finished! GOOD\n   Finished! GOOD\n-----"));
    // The skipped entry still moves the gauge (value:1) but sets no status. The range is 3, the
    // count of entries.
    EXPECT_EQ((Events{page(), "status:Updates needed!", "status:While loop", "status:Done Config...", "range:3",
                      "status:Downloading updates...", "value:0", "status:Downloading update: maps\\a.bsp",
                      "value:1", "value:2", "status:Downloading update: maps\\A.bsp",
                      "status:Update completed!", "range:1", "value:1", "done", "redraw"}),
              view_.events);
    // The first entry for a path wins.
    EXPECT_EQ("first", workFile("maps/a.bsp"));
    EXPECT_EQ("other", workFile("maps/A.bsp"));
    EXPECT_EQ(0, server_.requestCount("/f/second"));
}

// "/" is an ordinary character of a name: no folder is made for it, so the
// file cannot be placed and the update does not count as done.
TEST_F(UpdateRunTest, SlashInRelativePathCreatesNoFolderAndFails) {
    writeWork("current.cfg", "1");
    server_.setFile("/f/a", "A");
    serveConfig("OK\n\n2 v\n-5\nFILES\n2 " + url("/f/a") + " maps/a.bsp\n-5\n");

    run();

    // The single entry ends with an error code, and the failure line replaces the congratulations.
    EXPECT_NE(std::string::npos,
              view_.logText().find(std::string(kPromptLines) +
                                   "   Finished! ERROR=23\n-----------------------------\n"
                                   "*** Some files could not be updated - please try again :/\n"));
    EXPECT_FALSE(workExists("maps"));
    // The file is never requested, and current.cfg keeps the old version.
    EXPECT_EQ(0, server_.requestCount("/f/a"));
    EXPECT_EQ("1", workFile("current.cfg"));
    // A failed run ends on "Update failed!" with a redraw as the last event.
    EXPECT_EQ("Update failed!", view_.lastStatus());
    EXPECT_EQ("redraw", view_.events.back());
}

// With no current.cfg the version counts as -1, so version 0 is newer and is installed.
TEST_F(UpdateRunTest, MissingCurrentCfgCountsAsVersionMinusOne) {
    server_.setFile("/f/a", "A");
    serveConfig("OK\n\n0 zero\n-5\nFILES\n0 " + url("/f/a") + " a.bin\n-5\n");

    run();

    EXPECT_NE(std::string::npos, view_.logText().find("#: 0 /  zero\n"));
    EXPECT_NE(std::string::npos, view_.logText().find("Latest ZP version: 0 - Your ZP version: -1\n"));
    EXPECT_EQ("A", workFile("a.bin"));
    EXPECT_EQ("0", workFile("current.cfg"));
}

// A 404 on the config logs the transfer's error code and a single status. There is no page, gauge
// or done event, and the run returns 1.
TEST_F(UpdateRunTest, FailedFetchReportsAndLeavesTheWindowUnfinished) {
    writeWork("current.cfg", "1");
    server_.setFile("/zephyr/1/serverconfig.cfg", "gone", 404);

    EXPECT_EQ(1, run());

    EXPECT_EQ(fetchLines() + "Error code: 22\n*** There was an error getting the config file - sorry :/\n",
              view_.logText());
    EXPECT_EQ((Events{"status:Could not get the server config!"}), view_.events);
    EXPECT_EQ("1", workFile("current.cfg"));
}

// A working folder that could not be read must not become the root folder.
TEST_F(UpdateRunTest, UnknownWorkingFolderFetchesAndWritesNothing) {
    // The served config is valid, so only the empty working folder stops the run, before any
    // request.
    server_.setFile("/zephyr/1/serverconfig.cfg", "OK\n\n-5\n");

    EXPECT_EQ(1, runUpdate(TextString(url("/zephyr/1/").c_str()), TextString(), view_, &stop_));

    EXPECT_EQ("*** There was an error getting the config file - sorry :/\n", view_.logText());
    EXPECT_EQ((Events{"status:Could not get the server config!"}), view_.events);
    EXPECT_TRUE(server_.requests().empty());
}

// A configuration that ends, or holds the wrong token, before a list's end
// marker is not acted upon: nothing is downloaded, current.cfg stays.
TEST_F(UpdateRunTest, DamagedConfigurationIsReportedAndNothingDownloaded) {
    struct Case {
        const char* name;
        std::string config;
        std::string logAfterHead;
        // The events expected after the status page event, which comes first in every case.
        Events eventsAfterPage;
    };
    const std::string fileLine = "2 " + url("/f/a") + " a.bin\n";
    const Events damaged{"status:Server config damaged!"};
    // Damage inside the file list is found after the version list was read, so the "Updates
    // needed!" and "While loop" statuses come first.
    const Events damagedInFiles{"status:Updates needed!", "status:While loop", "status:Server config damaged!"};
    const std::string needed = "Updates you need:\n#: 2 /  v\n";
    const std::string report = "*** The server config file is damaged - sorry :/\n";
    // In the third case, FILES stands where the version list's -5 is due.
    const std::vector<Case> cases = {
        {"empty file", "", report, damaged},
        {"version list without marker", "OK\n\n2 v\n", report, damaged},
        {"word where a version is due", "OK\n\n2 v\nFILES\n" + fileLine + "-5\n", report, damaged},
        {"file list without marker", "OK\n\n2 v\n-5\nFILES\n" + fileLine, needed + report, damagedInFiles},
        {"file list cut inside an entry", "OK\n\n2 v\n-5\nFILES\n" + fileLine + "2 " + url("/f/b"),
         needed + report, damagedInFiles},
        {"word where a file version is due", "OK\n\n2 v\n-5\nFILES\nnot-a-number x y\n" + fileLine + "-5\n",
         needed + report, damagedInFiles},
    };
    server_.setFile("/f/a", "A");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_.reset();
        writeWork("current.cfg", "1");
        serveConfig(c.config);

        EXPECT_EQ(1, run());

        EXPECT_EQ(head() + c.logAfterHead, view_.logText());
        Events expected{page()};
        expected.insert(expected.end(), c.eventsAfterPage.begin(), c.eventsAfterPage.end());
        EXPECT_EQ(expected, view_.events);
        EXPECT_EQ("1", workFile("current.cfg"));
        EXPECT_FALSE(workExists("a.bin"));
    }
    // /f/a is never requested in any case, even where its entry was complete before the damage.
    EXPECT_EQ(0, server_.requestCount("/f/a"));
}

// -5 comes at once: with no versions there is no "Latest ZP version" line, and current.cfg is left
// as it was.
TEST_F(UpdateRunTest, EmptyVersionListFinishesWithoutLatestVersion) {
    writeWork("current.cfg", "1");
    serveConfig("OK\n\n-5\n");

    EXPECT_EQ(0, run());

    EXPECT_EQ(head() + "Updates you need:\nFiles to update:\n", view_.logText());
    EXPECT_EQ((Events{page(), "status:No Updates Needed!", "status:Done Config...", "range:0", "done", "redraw",
                      "range:1", "value:1"}),
              view_.events);
    EXPECT_EQ("1", workFile("current.cfg"));
}

TEST_F(UpdateRunTest, EmptyFileListWithUpdateNeededRecordsTheVersion) {
    writeWork("current.cfg", "1.0");
    // The only file entry, 1.0, is older than the current version, so the file list is empty.
    // Version 1.2345678 is still newer than 1.0.
    serveConfig("OK\n\n1.2345678 v\n-5\nFILES\n1.0 " + url("/f/old") + " old.bin\n-5 end end\n");

    EXPECT_EQ(0, run());

    // The version prints with six significant digits, 1.23457, and is stored the same way. With no
    // files, the prompt is followed straight by the congratulations.
    EXPECT_EQ(head() + "Updates you need:\n#: 1.23457 /  v\nFiles to update:\n"
                       "Latest ZP version: 1.23457 - Your ZP version: 1\n" +
                  kPromptLines + kUpdateTail,
              view_.logText());
    EXPECT_EQ((Events{page(), "status:Updates needed!", "status:While loop", "status:Done Config...", "range:0",
                      "status:Downloading updates...", "status:Update completed!", "range:1", "value:1", "done",
                      "redraw"}),
              view_.events);
    EXPECT_EQ("1.23457", workFile("current.cfg"));
}

// The base URL is given without a trailing slash, and the folder already ends in a backslash. The
// run adds exactly one separator to each, so the page path matches page() and the config is
// fetched once at /zephyr/1/serverconfig.cfg.
TEST_F(UpdateRunTest, FolderEndingInBackslashAndBaseUrlEndingInSlashGetNoSecondSeparator) {
    writeWork("current.cfg", "1");
    serveConfig("OK\n\n1 same\n-5\n");

    runUpdate(TextString(url("/zephyr/1").c_str()), TextString((work_ + "\\").c_str()), view_);

    EXPECT_EQ(page(), view_.events.at(0));
    EXPECT_EQ(folder(), std::string(workDir().c_str()));
    EXPECT_EQ(1, server_.requestCount("/zephyr/1/serverconfig.cfg"));
}

}  // namespace
}  // namespace enginetest
