// The path page's check and the mod list it rebuilds, driven through the real
// wizard against a loopback listing server and a temporary Half-Life folder.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <thread>

#include <unistd.h>

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "core/folders.h"
#include "net/server_address.h"
#include "net/transfer.h"
#include "platform/platform.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "support/wx_test_support.h"
#include "wizard/wizard_pages.h"
#include "wizard_driver.h"

using testsupport::MessageBoxRecorder;
using wiztest::press;
using wiztest::runWizard;
using wiztest::shownPage;

namespace {

// The order in which the list shows mods. Each case below gives its expected rows in this order,
// for example zp before dod before cstrike before tfc.
const char* const kShownOrder[] = {"sven", "ricochet", "pvk", "osjb",    "zp", "dod",
                                   "dmc",  "boxwar",   "amod", "cstrike", "tfc"};

// One list line as four strings: the three column texts and the text colour as colourName gives
// it. Comparing all four lets a whole expected vector go to EXPECT_EQ.
struct Row {
    std::string name, version, file, colour;
    bool operator==(const Row& o) const {
        return name == o.name && version == o.version && file == o.file && colour == o.colour;
    }
};

// Lets gtest print a Row readably in failure messages.
void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.name << ", " << r.version << ", " << r.file << ", " << r.colour << "}";
}

// Gives the two expected colours names and any other colour its HTML form, such as "#RRGGBB", so
// an unexpected colour still shows in a failure.
std::string colourName(const wxColour& c) {
    if (c == *wxLIGHT_GREY) return "grey";
    if (c == *wxBLACK) return "black";
    return std::string(c.GetAsString(wxC2S_HTML_SYNTAX).utf8_str());
}

std::vector<Row> rowsOf(wxListCtrl* list) {
    std::vector<Row> rows;
    for (long i = 0; i < list->GetItemCount(); ++i) {
        // Columns 0 to 2 hold the mod name, its version and its version file's path.
        rows.push_back({std::string(list->GetItemText(i, 0).utf8_str()),
                        std::string(list->GetItemText(i, 1).utf8_str()),
                        std::string(list->GetItemText(i, 2).utf8_str()),
                        colourName(list->GetItemTextColour(i))});
    }
    return rows;
}

std::vector<std::string> headersOf(wxListCtrl* list) {
    std::vector<std::string> headers;
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        wxListItem column;
        // Without the text mask, GetColumn does not fill in the header text.
        column.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(c, column);
        headers.push_back(std::string(column.GetText().utf8_str()));
    }
    return headers;
}

// The headers every list shows, even one with no rows after a failed fetch or a bad path.
const std::vector<std::string> kHeaders{"Mod Name", "Your Version", "Current Version"};

// SetUp saves the current directory and the transfer limits, which tests change (the wizard
// changes the directory; the stall case shortens the low-speed time), and TearDown puts both back.
// The server serves "listing" at the listing path, and tmp_ starts with an empty hl folder.
class ModListTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDir_ = platform::currentDirectory();
        limits_ = net::transferLimits();
        server_.setFile("/zephyr/mods.cfg", "listing");
        setServerRootForTesting(server_.url("").c_str());
        tmp_.makeDir("hl");
        // Never shown; it parents the wizard. TearDown destroys it and then runs events so the
        // deferred delete happens.
        frame_ = new wxFrame(nullptr, wxID_ANY, "parent");
    }
    void TearDown() override {
        frame_->Destroy();
        testsupport::processEventsFor(std::chrono::milliseconds(20));
        platform::changeDirectory(startDir_);
        net::transferLimits() = limits_;
    }

    std::string hl() const { return tmp_.file("hl"); }
    // The third column for a mod: the Half-Life folder as entered, a backslash
    // added, then the mod's version file.
    std::string versionFile(const std::string& mod) const { return hl() + "\\" + mod + "\\current.cfg"; }

    // Enters `folder` on the path page and presses Next; returns the list
    // page's list when the wizard reached that page.
    wxListCtrl* passPathPage(wxWizard& wizard, const std::string& folder) {
        // From the welcome page it presses Next first, so the helper works both on a fresh wizard
        // and after Back has returned to the path page.
        if (shownPage<PathPage>(wizard) == nullptr) press(wizard, wxID_FORWARD);
        PathPage* path = shownPage<PathPage>(wizard);
        if (path == nullptr) return nullptr;
        path->m_pathText->SetValue(wxString::FromUTF8(folder));
        press(wizard, wxID_FORWARD);
        ModListPage* list = shownPage<ModListPage>(wizard);
        // The page builds a new list control on every pass, so callers take it from here rather
        // than keeping an older pointer.
        return list == nullptr ? nullptr : list->m_modList;
    }

    TextString startDir_;
    net::TransferLimits limits_;
    testsupport::HttpTestServer server_;
    testsupport::TempDir tmp_;
    wxFrame* frame_ = nullptr;
    // Records every message box shown during the test; loops clear it between runs.
    MessageBoxRecorder boxes_;
};

// In files, an entry with empty content and no slash becomes a folder; any other entry is written
// as a file, so "pvk/current.cfg" with "" is an empty file. The rows are in shown order.
struct ListCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // below hl; "" content makes a folder
    std::vector<std::tuple<std::string, std::string, std::string>> rows;  // mod, version, colour
    const char* currentDir;  // below the temporary folder
};

// Each case builds its own temporary folder and passes the path page with it. It then checks the
// headers and the rows, each row's path being the folder as entered, a backslash, the mod, a
// backslash and current.cfg, and it checks that no box appeared, where the current directory ended
// and that the listing was stored in hl.
TEST_F(ModListTest, ShowsOneRowPerModFolderFound) {
    std::vector<std::pair<std::string, std::string>> allEleven;
    std::vector<std::tuple<std::string, std::string, std::string>> elevenGrey;
    for (const char* mod : kShownOrder) {
        // An empty folder for every mod, each expected as "-1" in grey because it has no version
        // file.
        allEleven.push_back({mod, ""});
        elevenGrey.push_back({mod, "-1", "grey"});
    }
    // The expected versions are printed to six significant digits: "2.000000" shows "2" and
    // "1234567.8" shows "1.23457e+06". A file reading -1 shows the same as a missing one, in grey.
    // The current directory ends in hl/tfc whenever a tfc folder exists and in hl otherwise. Text
    // that is not a number, an empty file, or a folder named current.cfg each give -1; unknown
    // folders, a file named like a mod, and a version file directly in hl give no rows.
    const ListCase cases[] = {
        {"all eleven folders, no version files", allEleven, elevenGrey, "hl/tfc"},
        {"versions",
         {{"cstrike/current.cfg", "1.5\n"},
          {"zp/current.cfg", "2.000000"},
          {"tfc/current.cfg", "-1\r\n"},
          {"dod/current.cfg", "1234567.8"}},
         {{"zp", "2", "black"}, {"dod", "1.23457e+06", "black"}, {"cstrike", "1.5", "black"},
          {"tfc", "-1", "grey"}},
         "hl/tfc"},
        {"version files that are not a number, empty, or not a file",
         {{"sven/current.cfg", "abc"},
          {"pvk/current.cfg", ""},
          {"pvk/keep", "x"},
          {"amod/current.cfg/inner", "3"}},
         {{"sven", "-1", "grey"}, {"pvk", "-1", "grey"}, {"amod", "-1", "grey"}},
         "hl"},
        {"no mod folders; a file named like one, unknown folders",
         {{"valve/current.cfg", "5"}, {"boxwar", "not a folder"}, {"current.cfg", "6"}},
         {},
         "hl"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir tmp;
        tmp.makeDir("hl");
        for (const auto& [path, content] : c.files) {
            if (content.empty() && path.find('/') == std::string::npos) tmp.makeDir("hl/" + path);
            else tmp.write("hl/" + path, content);
        }
        const std::string hlDir = tmp.file("hl");
        // The fixture's recorder persists across cases, so each case starts with it empty.
        boxes_.clear();
        runWizard(frame_, [&](wxWizard& wizard) {
            wxListCtrl* list = passPathPage(wizard, hlDir);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(headersOf(list), kHeaders);
            std::vector<Row> expected;
            for (const auto& [mod, version, colour] : c.rows)
                expected.push_back({mod, version, hlDir + "\\" + mod + "\\current.cfg", colour});
            EXPECT_EQ(rowsOf(list), expected);
            press(wizard, wxID_CANCEL);
        });
        EXPECT_TRUE(boxes_.seen().empty());
        EXPECT_EQ(platform::currentDirectory(), TextString(tmp.file(c.currentDir).c_str()));
        // The fetched listing is stored as zephyr.cfg in the hl folder even when no mod folder was
        // found.
        EXPECT_TRUE(tmp.exists("hl/zephyr.cfg"));
    }
}

// Checks how the list control is made: a child of the list page placed just below the prompt
// (belowPrompt works out that position), 250 by 240, report style with single selection and a
// sunken border, and a path column at least as wide as the longest path it holds.
TEST_F(ModListTest, ListControlIsBuiltAsSpecifiedAndSizedToItsContents) {
    tmp_.makeDir("hl/cstrike");
    runWizard(frame_, [&](wxWizard& wizard) {
        wxListCtrl* list = passPathPage(wizard, hl());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetParent(), shownPage<ModListPage>(wizard));
        EXPECT_EQ(list->GetName(), "wxListCtrl");
        // Below its prompt (layout_test.cpp checks that they do not touch).
        EXPECT_EQ(list->GetPosition(), belowPrompt(shownPage<ModListPage>(wizard)->m_prompt));
        EXPECT_EQ(list->GetSize(), wxSize(250, 240));
        EXPECT_TRUE(list->HasFlag(wxLC_REPORT));
        EXPECT_TRUE(list->HasFlag(wxLC_SINGLE_SEL));
        EXPECT_TRUE(list->HasFlag(wxSUNKEN_BORDER));
        EXPECT_GE(list->GetColumnWidth(2), list->GetTextExtent(versionFile("cstrike")).x)
            << "the path column is as wide as the path";
        press(wizard, wxID_CANCEL);
    });
}

// fetches is the expected number of listing requests; it also decides whether the list page shows
// the single cstrike row or no rows.
struct PathCase {
    const char* label;
    int button;
    std::string entry;                    // "<tmp>" stands for the temporary folder
    std::vector<std::string> boxes;       // messages, all with caption "Ack" and 0x104
    std::string halfLifeDir;              // afterwards; "<tmp>" as above
    const char* page;                     // "path", "welcome" or "list"
    int fetches;
    const char* currentDir;               // afterwards, below the temporary folder
};

// Replaces every "<tmp>" in text with the temporary folder's path, for entries and expected
// messages alike.
std::string expand(std::string text, const std::string& tmp) {
    const std::string marker = "<tmp>";
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker))
        text.replace(at, marker.size(), tmp);
    return text;
}

// Anything that is not one of the three page classes, including no page, reads as "welcome".
const char* pageName(wxWizard& wizard) {
    if (shownPage<PathPage>(wizard)) return "path";
    if (shownPage<ModListPage>(wizard)) return "list";
    if (shownPage<CheckPage>(wizard)) return "check";
    return "welcome";
}

// Each case starts in the temporary folder with gHalfLifeDir set to a marker, enters a path,
// presses Next or Back, then cancels. For example "<tmp>/hl" is stored as "<tmp>/hl\" with a
// backslash added, while "<tmp>/hl\" is not given a second one; an empty entry leaves the marker
// in place. Back with a good folder still rebuilds the list and fetches once, but ends on the
// welcome page.
TEST_F(ModListTest, PathPageAcceptsOnlyAFolderItCanEnter) {
    tmp_.makeDir("hl/cstrike");
    const PathCase cases[] = {
        // A rejected entry leaves the current directory where it was.
        {"empty entry", wxID_FORWARD, "", {"Specify a path first!"}, "untouched", "path", 0, ""},
        {"empty entry, Back", wxID_BACKWARD, "", {"Specify a path first!"}, "untouched", "path", 0, ""},
        {"missing folder", wxID_FORWARD, "<tmp>/nowhere", {"Bad Path:\n<tmp>/nowhere\\"},
         "<tmp>/nowhere\\", "path", 0, ""},
        {"a file, not a folder", wxID_FORWARD, "<tmp>/plainfile", {"Bad Path:\n<tmp>/plainfile\\"},
         "<tmp>/plainfile\\", "path", 0, ""},
        // Without a "tfc" folder the walk ends in the Half-Life folder.
        {"good folder", wxID_FORWARD, "<tmp>/hl", {}, "<tmp>/hl\\", "list", 1, "hl"},
        {"good folder ending in a backslash", wxID_FORWARD, "<tmp>/hl\\", {}, "<tmp>/hl\\", "list", 1, "hl"},
        {"good folder, Back rebuilds too", wxID_BACKWARD, "<tmp>/hl", {}, "<tmp>/hl\\", "welcome", 1, "hl"},
        // The rebuild resolves the relative folder again from inside it.
        {"relative folder", wxID_FORWARD, "hl", {"Bad Path:\nhl\\"}, "hl\\", "list", 0, "hl"},
        // The program would read the backslash in the folder's own name as a separator.
        {"folder whose name holds a backslash", wxID_FORWARD, "<tmp>/link", {"Bad Path:\n<tmp>/link\\"},
         "<tmp>/link\\", "path", 0, "half\\life"},
    };
    // A plain file, a folder whose name holds a backslash character, and a symlink "link" to that
    // folder, each with the failure it should cause.
    tmp_.write("plainfile", "x");
    tmp_.makeDir("half\\life/cstrike");
    std::filesystem::create_directory_symlink(tmp_.file("half\\life"), tmp_.file("link"));
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts here, so the relative entry "hl" resolves inside the temporary folder,
        // and an empty currentDir means nothing changed the directory.
        platform::changeDirectory(tmp_.path().c_str());
        // A marker that shows whether the path page stored anything at all.
        gHalfLifeDir = "untouched";
        boxes_.clear();
        // Request counts start from zero for each case.
        server_.clearRequests();
        // Parented to the path page, or to the list page for the rebuild's:
        // either way the box belongs to the wizard.
        const wxWindow* boxParent = nullptr;
        runWizard(frame_, [&](wxWizard& wizard) {
            press(wizard, wxID_FORWARD);
            PathPage* path = shownPage<PathPage>(wizard);
            ASSERT_NE(path, nullptr);
            boxParent = &wizard;
            path->m_pathText->SetValue(wxString::FromUTF8(expand(c.entry, tmp_.path())));
            press(wizard, c.button);
            EXPECT_STREQ(pageName(wizard), c.page);
            if (ModListPage* list = shownPage<ModListPage>(wizard)) {
                ASSERT_NE(list->m_modList, nullptr);
                EXPECT_EQ(headersOf(list->m_modList), kHeaders);
                // A successful fetch gives the one cstrike row; without one the list holds headers
                // only.
                EXPECT_EQ(list->m_modList->GetItemCount(), c.fetches == 0 ? 0 : 1);
            }
            press(wizard, wxID_CANCEL);
        });
        std::vector<std::string> seen;
        for (const auto& box : boxes_.seen()) {
            seen.push_back(box.message);
            EXPECT_EQ(box.caption, "Ack");
            EXPECT_EQ(box.style, wxOK | wxICON_EXCLAMATION);
            EXPECT_EQ(box.parent, boxParent);
        }
        std::vector<std::string> expected;
        for (const auto& m : c.boxes) expected.push_back(expand(m, tmp_.path()));
        EXPECT_EQ(seen, expected);
        EXPECT_STREQ(gHalfLifeDir.c_str(), expand(c.halfLifeDir, tmp_.path()).c_str());
        EXPECT_EQ(server_.requestCount("/zephyr/mods.cfg"), c.fetches);
        // An empty currentDir stands for the temporary folder itself.
        const std::string dir = *c.currentDir ? tmp_.file(c.currentDir) : tmp_.path();
        EXPECT_EQ(platform::currentDirectory(), TextString(dir.c_str()));
    }
}

// Set in the copy of this test binary that runs as an unprivileged user: the
// Half-Life folder prepared for it.
const char* const kUnprivilegedFolder = "ZEPHYR_TEST_UNPRIVILEGED_HL";

// Builds a folder where zp can be entered and listed, dod can be entered but not listed, cstrike
// can be listed but not entered, and tfc has no permissions at all. The unprivileged user owns
// none of these, so only the group and others bits apply to it. The hl folder itself is open to
// all so that user can store the listing there.
void prepareFoldersThatCannotBeEntered(const std::string& hl) {
    namespace fs = std::filesystem;
    fs::create_directories(hl + "/zp");
    std::ofstream(hl + "/zp/current.cfg") << "1.5";
    // Can be entered but not listed: the version file is still read by its path.
    fs::create_directories(hl + "/dod");
    std::ofstream(hl + "/dod/current.cfg") << "2";
    // Exist but cannot be entered, with and without a version file inside.
    fs::create_directories(hl + "/cstrike");
    std::ofstream(hl + "/cstrike/current.cfg") << "3";
    fs::create_directories(hl + "/tfc");
    fs::permissions(hl, fs::perms::all);  // the listing is stored here
    fs::permissions(hl + "/dod", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(hl + "/cstrike", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(hl + "/tfc", fs::perms::none);
}

// A mod folder that exists but cannot be entered gets no row. As root every
// folder can be entered, so the test runs again as the user "nobody".
TEST_F(ModListTest, ModFolderThatCannotBeEnteredGetsNoRow) {
    namespace fs = std::filesystem;
    std::string hlDir;
    // When the variable is set, this process is the unprivileged copy and uses the folder root
    // already prepared.
    if (const char* prepared = std::getenv(kUnprivilegedFolder)) {
        hlDir = prepared;
    } else {
        hlDir = tmp_.file("hl");
        prepareFoldersThatCannotBeEntered(hlDir);
        // Run as root: make the temporary folder passable for others, rerun this binary as nobody
        // with only this test selected, and check its exit status, gtest's passed line and that
        // the listing was stored. Owner permissions then go back on tfc and cstrike.
        if (getuid() == 0) {
            fs::permissions(tmp_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
            const std::string output = tmp_.file("unprivileged.log");
            // The folder is handed over in the variable; setpriv switches the user and group and
            // drops supplementary groups, and the output goes to a log that failures print.
            const std::string command =
                std::string(kUnprivilegedFolder) + "='" + hlDir + "' setpriv --reuid=nobody --regid=nogroup " +
                "--clear-groups -- '" + fs::read_symlink("/proc/self/exe").string() +
                "' --gtest_filter=ModListTest.ModFolderThatCannotBeEnteredGetsNoRow > '" + output + "' 2>&1";
            const int status = std::system(command.c_str());
            const std::string log = testsupport::readFileBytes(output);
            EXPECT_EQ(status, 0) << log;
            EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
            EXPECT_EQ(testsupport::readFileBytes(hlDir + "/zephyr.cfg"), "listing") << "the listing was stored";
            fs::permissions(hlDir + "/tfc", fs::perms::owner_all);
            fs::permissions(hlDir + "/cstrike", fs::perms::owner_all);
            // The root copy does not drive the wizard itself; the unprivileged copy has already
            // done so.
            return;
        }
    }
    // Reached without the variable only when not root, where this process's own permissions
    // already shut out cstrike and tfc.
    ASSERT_NE(getuid(), 0u);
    runWizard(frame_, [&](wxWizard& wizard) {
        wxListCtrl* list = passPathPage(wizard, hlDir);
        ASSERT_NE(list, nullptr);
        // dod is listed with its version even though its contents cannot be listed, because the
        // version file is read by path; cstrike and tfc get no rows.
        EXPECT_EQ(rowsOf(list), (std::vector<Row>{{"zp", "1.5", hlDir + "\\zp\\current.cfg", "black"},
                                                   {"dod", "2", hlDir + "\\dod\\current.cfg", "black"}}));
        press(wizard, wxID_CANCEL);
    });
    EXPECT_TRUE(boxes_.seen().empty());
}

// Each case breaks the listing fetch in a different way. The wizard still moves on to the list
// page with headers only, shows exactly one connection error box, and leaves the current directory
// in hl, since there is no tfc folder.
TEST_F(ModListTest, FailedListingFetchLeavesHeadersOnlyAndStaysOnTheListPage) {
    tmp_.makeDir("hl/cstrike");
    struct {
        const char* label;
        std::function<void()> breakServer;
    } cases[] = {
        {"server down",
         [] {
             // The scoped server is destroyed before its root is set, so the root names a server
             // that has gone.
             std::string root;
             {
                 testsupport::HttpTestServer gone;
                 root = gone.url("");
             }
             setServerRootForTesting(root.c_str());
         }},
        {"listing missing on the server",
         [this] {
             // The cases run in order and share state: the first one pointed the root at the dead
             // server, so it is pointed back here before the listing answers with a 404.
             setServerRootForTesting(server_.url("").c_str());
             server_.setFile("/zephyr/mods.cfg", "gone", 404);
         }},
        // Bounded by the shared low-speed limit, shortened here.
        {"server stalls",
         [this] {
             // Shortened to one second so the stall ends the fetch quickly; TearDown restores the
             // limit.
             net::transferLimits().lowSpeedTimeSeconds = 1;
             server_.setStallAfterHeaders("/zephyr/mods.cfg");
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.breakServer();
        boxes_.clear();
        runWizard(frame_, [&](wxWizard& wizard) {
            wxListCtrl* list = passPathPage(wizard, hl());
            ASSERT_NE(list, nullptr) << "still moves on to the list page";
            EXPECT_EQ(headersOf(list), kHeaders);
            EXPECT_EQ(list->GetItemCount(), 0);
            press(wizard, wxID_CANCEL);
        });
        ASSERT_EQ(boxes_.seen().size(), 1u);
        EXPECT_EQ(boxes_.seen()[0].message, "Error connecting to Zephyr listing DB!");
        EXPECT_EQ(boxes_.seen()[0].caption, "Ack");
        EXPECT_EQ(boxes_.seen()[0].style, wxOK | wxICON_EXCLAMATION);
        // Given no parent, the toolkit hands the box to the active window (the
        // wizard), so the recorded parent cannot tell "none" here.
        EXPECT_EQ(platform::currentDirectory(), TextString(hl().c_str()));
    }
}

// The first pass shows zp with version 3 in black and cstrike as -1 in grey. The disk is then
// changed (cstrike gets a version, zp goes, a stale listing is written), and Back followed by Next
// must show only cstrike at 1.25, fetch a second time and overwrite the stale listing.
TEST_F(ModListTest, EveryPassRebuildsTheListAndFetchesAgain) {
    tmp_.makeDir("hl/cstrike");
    tmp_.write("hl/zp/current.cfg", "3");
    runWizard(frame_, [&](wxWizard& wizard) {
        wxListCtrl* first = passPathPage(wizard, hl());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(rowsOf(first), (std::vector<Row>{{"zp", "3", versionFile("zp"), "black"},
                                                   {"cstrike", "-1", versionFile("cstrike"), "grey"}}));
        EXPECT_EQ(server_.requestCount("/zephyr/mods.cfg"), 1);

        tmp_.write("hl/cstrike/current.cfg", "1.25");
        std::filesystem::remove_all(tmp_.file("hl/zp"));
        tmp_.write("hl/zephyr.cfg", "stale");
        press(wizard, wxID_BACKWARD);
        ASSERT_NE(shownPage<PathPage>(wizard), nullptr);
        press(wizard, wxID_FORWARD);
        ModListPage* page = shownPage<ModListPage>(wizard);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(rowsOf(page->m_modList),
                  (std::vector<Row>{{"cstrike", "1.25", versionFile("cstrike"), "black"}}));
        EXPECT_EQ(server_.requestCount("/zephyr/mods.cfg"), 2);
        // Two children, so the first list control was removed rather than kept beside the new one.
        EXPECT_EQ(page->GetChildren().size(), 2u) << "the old list control is gone";
        press(wizard, wxID_CANCEL);
    });
    EXPECT_EQ(tmp_.read("hl/zephyr.cfg"), "listing");
}

// Calls FillModList directly after the hl folder is deleted, so the wizard stays on the list page.
// The rebuild shows one Bad Path box holding the folder with a backslash added, leaves headers
// only, and makes no second fetch.
TEST_F(ModListTest, RebuildOfAFolderThatVanishedShowsBadPathAndAnEmptyList) {
    tmp_.makeDir("hl/cstrike");
    runWizard(frame_, [&](wxWizard& wizard) {
        ASSERT_NE(passPathPage(wizard, hl()), nullptr);
        ModListPage* page = shownPage<ModListPage>(wizard);
        std::filesystem::remove_all(tmp_.file("hl"));
        boxes_.clear();
        page->FillModList();
        ASSERT_NE(page->m_modList, nullptr);
        EXPECT_EQ(headersOf(page->m_modList), kHeaders);
        EXPECT_EQ(page->m_modList->GetItemCount(), 0);
        ASSERT_EQ(boxes_.seen().size(), 1u);
        EXPECT_EQ(boxes_.seen()[0].message, "Bad Path:\n" + hl() + "\\");
        EXPECT_EQ(boxes_.seen()[0].parent, &wizard) << "parented to the list page";
        EXPECT_EQ(server_.requestCount("/zephyr/mods.cfg"), 1) << "no fetch for a missing folder";
        press(wizard, wxID_CANCEL);
    });
}

// Another thread (the update worker, in the program) changes the current
// directory while the list is built. A look for the version file relative to
// the current directory would then miss "zp"'s now and then.
TEST_F(ModListTest, ListIgnoresCurrentDirectoryChangesFromAnotherThread) {
    // With a tfc folder present, a correct build lists zp, cstrike and tfc in that order.
    tmp_.makeDir("hl/cstrike");
    tmp_.write("hl/zp/current.cfg", "2.5");
    tmp_.makeDir("hl/tfc");
    tmp_.makeDir("a");
    tmp_.makeDir("b");
    const std::vector<Row> expected{{"zp", "2.5", versionFile("zp"), "black"},
                                    {"cstrike", "-1", versionFile("cstrike"), "grey"},
                                    {"tfc", "-1", versionFile("tfc"), "grey"}};

    std::atomic<bool> stop{false};
    std::atomic<long> changes{0};
    const TextString a = tmp_.file("a").c_str();
    const TextString b = tmp_.file("b").c_str();
    // Flips the current directory between a and b as fast as it can until told to stop; changes
    // counts the flips.
    std::thread other([&] {
        while (!stop) {
            platform::changeDirectory(changes % 2 ? a : b);
            ++changes;
        }
    });
    // The window in which a wrong look could see another folder is short, so
    // many passes are needed for a wrong look to show reliably.
    int wrongPasses = 0;
    std::vector<Row> firstWrong;
    runWizard(frame_, [&](wxWizard& wizard) {
        // Each pass presses Next from the path page and then Back to it, so the list is rebuilt
        // 100 times while the directory keeps moving.
        for (int pass = 0; pass < 100; ++pass) {
            wxListCtrl* list = passPathPage(wizard, hl());
            ASSERT_NE(list, nullptr) << "pass " << pass;
            const std::vector<Row> rows = rowsOf(list);
            // Counts every wrong pass but keeps only the first wrong list for the failure message.
            if (rows != expected && wrongPasses++ == 0) firstWrong = rows;
            press(wizard, wxID_BACKWARD);
        }
        press(wizard, wxID_CANCEL);
    });
    EXPECT_EQ(wrongPasses, 0) << "first wrong list: " << ::testing::PrintToString(firstWrong);
    // Stopped only after the wizard has closed, so the thread ran through every pass.
    stop = true;
    other.join();
    // More than 100 flips show that the directory really did change while the passes ran.
    EXPECT_GT(changes.load(), 100);
    EXPECT_TRUE(boxes_.seen().empty());
    EXPECT_EQ(tmp_.read("hl/zephyr.cfg"), "listing");
    // The listing must land in hl and never in a or b, whatever the current directory was when it
    // was written.
    EXPECT_FALSE(tmp_.exists("a/zephyr.cfg"));
    EXPECT_FALSE(tmp_.exists("b/zephyr.cfg"));
}

}  // namespace
