// The wizard as a whole: its pages and their order, the checkbox page's check,
// how a run ends, and that every run starts afresh.

#include <gtest/gtest.h>

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/folders.h"
#include "net/server_address.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "support/wx_test_support.h"
#include "platform/bitmap_resource.h"
#include "platform/platform.h"
#include "wizard/wizard_pages.h"
#include "wizard_driver.h"

using testsupport::MessageBoxRecorder;
using testsupport::SeenMessageBox;
using wiztest::press;
using wiztest::runWizard;
using wiztest::shownPage;

namespace {

// A parent like the main frame: it hears the wizard's cancel notification
// through its static event table.
class CancelCountingFrame : public wxFrame {
public:
    // cancels counts the wizard cancel notifications that reach this frame.
    CancelCountingFrame() : wxFrame(nullptr, wxID_ANY, "parent") {}
    int cancels = 0;

private:
    void OnWizardCancel(wxWizardEvent&) { ++cancels; }
    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(CancelCountingFrame, wxFrame)
    EVT_WIZARD_CANCEL(wxID_ANY, CancelCountingFrame::OnWizardCancel)
wxEND_EVENT_TABLE()

wxString onlyStaticText(wxWindow* page) {
    // Returns the label of the first static text child, or "<no text>" when the page has none.
    for (wxWindow* child : page->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel();
    }
    return "<no text>";
}

// True when `bitmap` shows the picture of the bitmap resource `name`.
bool showsResource(const wxBitmap& bitmap, const char* name) {
    // Compares only the RGB bytes, three per pixel, so alpha is ignored. An invalid image or a
    // size mismatch gives false.
    const wxImage expected = platform::loadImageResource(name);
    if (!bitmap.IsOk() || !expected.IsOk()) return false;
    const wxImage shown = bitmap.ConvertToImage();
    if (shown.GetSize() != expected.GetSize()) return false;
    const unsigned char* data = shown.GetData();
    return std::equal(data, data + 3 * shown.GetWidth() * shown.GetHeight(), expected.GetData());
}

// The hl folder holds only cstrike, so the list page shows one row. The parent counts cancel
// notifications.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDir_ = platform::currentDirectory();
        server_.setFile("/zephyr/mods.cfg", "listing");
        setServerRootForTesting(server_.url("").c_str());
        halfLife_.makeDir("hl/cstrike");
        frame_ = new CancelCountingFrame;
    }
    void TearDown() override {
        frame_->Destroy();
        testsupport::processEventsFor(std::chrono::milliseconds(20));
        platform::changeDirectory(startDir_);
    }

    // Moves from the welcome page onto the mod list page through the path page.
    void goToListPage(wxWizard& wizard) {
        press(wizard, wxID_FORWARD);
        ASSERT_NE(shownPage<PathPage>(wizard), nullptr);
        shownPage<PathPage>(wizard)->m_pathText->SetValue(halfLife_.file("hl").c_str());
        press(wizard, wxID_FORWARD);
        ASSERT_NE(shownPage<ModListPage>(wizard), nullptr);
    }

    TextString startDir_;
    testsupport::HttpTestServer server_;
    testsupport::TempDir halfLife_;
    CancelCountingFrame* frame_ = nullptr;
    MessageBoxRecorder boxes_;
};

// Expected boxes with no parent; a test sets the parent where the box belongs to the wizard.
const SeenMessageBox kCheckFirst{"Check the checkbox first!", "No way", wxOK | wxICON_EXCLAMATION};
const SeenMessageBox kCompleted{"The wizard successfully completed", "That's all",
                                wxOK | wxICON_INFORMATION};

// Message, caption, style and parent ("the wizard", "no parent" or "other").
std::vector<std::string> describe(const std::vector<SeenMessageBox>& boxes, const wxWindow* wizard = nullptr) {
    std::vector<std::string> out;
    for (const auto& b : boxes) {
        const char* parent = b.parent == nullptr ? "no parent" : b.parent == wizard ? "the wizard" : "other";
        out.push_back(b.message + " | " + b.caption + " | " + std::to_string(b.style) + " | " + parent);
    }
    return out;
}

// While the box is unticked, both Finish and Back stay on page 4 and each shows the check-first
// box. Once ticked, Back is allowed and Finish closes the wizard with the completed box, which has
// no parent, and no cancel reaches the frame.
TEST_F(WizardTest, WalksItsFourPagesAndFinishesOnlyWithTheBoxTicked) {
    const wxWindow* wizardWindow = nullptr;
    runWizard(frame_, [&](wxWizard& wizard) {
        EXPECT_EQ(wizard.GetTitle(), "TarnUpdater!");
        wxWizardPage* welcome = wizard.GetCurrentPage();
        ASSERT_NE(welcome, nullptr);
        EXPECT_EQ(welcome->GetPrev(), nullptr);
        EXPECT_EQ(onlyStaticText(welcome),
                  "Welcome to TarnUpdater!\n\nThe next pages will help you get up to date!");

        press(wizard, wxID_FORWARD);
        PathPage* path = shownPage<PathPage>(wizard);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->m_prompt->GetLabel(), "Where is your half-life located?");
        EXPECT_EQ(path->m_pathText->GetValue(), "C:\\sierra\\half-life\\");
        EXPECT_TRUE(path->m_pathText->HasFlag(wxTE_PROCESS_ENTER));
        path->m_pathText->SetValue(halfLife_.file("hl").c_str());

        press(wizard, wxID_FORWARD);
        ModListPage* list = shownPage<ModListPage>(wizard);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->m_prompt->GetLabel(), "Choose a mod to update:");
        ASSERT_NE(list->m_modList, nullptr);
        EXPECT_EQ(list->m_modList->GetItemCount(), 1);

        press(wizard, wxID_FORWARD);
        CheckPage* check = shownPage<CheckPage>(wizard);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->GetNext(), nullptr);
        EXPECT_EQ(check->m_checkbox->GetLabel(), "&Check me");
        EXPECT_FALSE(check->m_checkbox->GetValue());
        EXPECT_TRUE(showsResource(wizard.GetBitmap(), "wiztest"));
        EXPECT_TRUE(showsResource(check->GetBitmap(), "wiztest2")) << "page 4 has a picture of its own";
        EXPECT_FALSE(list->GetBitmap().IsOk()) << "pages 1 to 3 show the wizard's";
        EXPECT_TRUE(boxes_.seen().empty());

        press(wizard, wxID_FORWARD);  // Finish, unticked
        EXPECT_EQ(shownPage<CheckPage>(wizard), check);
        press(wizard, wxID_BACKWARD);  // Back, unticked
        EXPECT_EQ(shownPage<CheckPage>(wizard), check);
        // Parented to page 4, so it belongs to the wizard.
        SeenMessageBox onPage4 = kCheckFirst;
        onPage4.parent = &wizard;
        EXPECT_EQ(describe(boxes_.seen(), &wizard), describe({onPage4, onPage4}, &wizard));
        // Kept only for comparing parents after the run; it is not used as a window once the
        // wizard has closed.
        wizardWindow = &wizard;

        check->m_checkbox->SetValue(true);
        press(wizard, wxID_BACKWARD);  // ticked: Back is allowed
        EXPECT_EQ(shownPage<ModListPage>(wizard), list);
        press(wizard, wxID_FORWARD);
        EXPECT_EQ(shownPage<CheckPage>(wizard), check);
        press(wizard, wxID_FORWARD);  // Finish, ticked
        EXPECT_FALSE(wizard.IsModal());
    });
    SeenMessageBox onPage4 = kCheckFirst;
    onPage4.parent = wizardWindow;
    EXPECT_EQ(describe(boxes_.seen(), wizardWindow), describe({onPage4, onPage4, kCompleted}, wizardWindow));
    EXPECT_EQ(frame_->cancels, 0);
}

// Cancel on the welcome page shows no box and the parent hears exactly one cancel.
TEST_F(WizardTest, CancelOnTheFirstPageShowsNothingAndTellsTheParent) {
    runWizard(frame_, [&](wxWizard& wizard) { press(wizard, wxID_CANCEL); });
    EXPECT_TRUE(boxes_.seen().empty());
    EXPECT_EQ(frame_->cancels, 1);
}

// The first run stores the folder and is cancelled on the list page. The second must show the
// default path again, have no list control until the path page is passed, and fetch again, which
// makes two requests in all. The one cancel comes from the first run.
TEST_F(WizardTest, EachRunStartsAfresh) {
    runWizard(frame_, [&](wxWizard& wizard) {
        goToListPage(wizard);
        press(wizard, wxID_CANCEL);
    });
    // Stops here if the first run did not store the folder, since the second run tests that state
    // is started afresh.
    ASSERT_EQ(gHalfLifeDir, TextString((halfLife_.file("hl") + "\\").c_str()));

    runWizard(frame_, [&](wxWizard& wizard) {
        press(wizard, wxID_FORWARD);
        PathPage* path = shownPage<PathPage>(wizard);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->m_pathText->GetValue(), "C:\\sierra\\half-life\\");
        // The path page links to the list page object before that page has built any list.
        auto* list = dynamic_cast<ModListPage*>(path->GetNext());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->m_modList, nullptr) << "no list until the path page is passed";
        path->m_pathText->SetValue(halfLife_.file("hl").c_str());
        press(wizard, wxID_FORWARD);
        ASSERT_EQ(shownPage<ModListPage>(wizard), list);
        press(wizard, wxID_FORWARD);
        shownPage<CheckPage>(wizard)->m_checkbox->SetValue(true);
        press(wizard, wxID_FORWARD);
    });
    // Without a wizard, the completed box's null parent reads as "no parent" on both sides.
    EXPECT_EQ(describe(boxes_.seen()), describe({kCompleted}));
    EXPECT_EQ(frame_->cancels, 1);
    EXPECT_EQ(server_.requestCount("/zephyr/mods.cfg"), 2);
}

}  // namespace
