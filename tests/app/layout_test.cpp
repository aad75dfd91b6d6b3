// The main window on screen: the inside the layout was drawn for, with or
// without a window manager, every control whole, and a size that stays fixed.
// scripts/test.sh runs these both on a bare X server and under openbox.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/panel.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "support/layout_check.h"
#include "support/wx_test_support.h"

using namespace std::chrono_literals;

namespace {

std::string lines(const std::vector<std::string>& faults) {
    std::string all;
    for (const std::string& fault : faults) all += fault + "\n";
    return all;
}

using FrameLayoutTest = apptest::FrameFixture;

TEST_F(FrameLayoutTest, EveryControlIsWholeAboveTheStatusBarAndTheSizeIsFixed) {
    PatcherFrame* f = openSettledFrame();
    // A window manager answers the first configuration asynchronously.
    testsupport::processEventsUntil([f] { return f->GetClientSize() == wxSize(680, 373); }, 3000ms);
    testsupport::processEventsFor(200ms);

    EXPECT_EQ(f->GetClientSize(), wxSize(680, 373));
    EXPECT_EQ(f->GetMinSize(), f->GetSize());
    EXPECT_EQ(f->GetMaxSize(), f->GetSize());
    EXPECT_FALSE(f->HasFlag(wxMAXIMIZE_BOX));
    const std::vector<std::string> faults = testsupport::layoutFaults(f);
    EXPECT_TRUE(faults.empty()) << lines(faults);
    EXPECT_FALSE(f->m_launchButton->GetToolTipText().empty());

    // Asked to maximise (a window manager may still show the button), it keeps its size.
    f->Maximize(true);
    testsupport::processEventsFor(300ms);
    EXPECT_EQ(f->GetClientSize(), wxSize(680, 373));
    EXPECT_TRUE(testsupport::layoutFaults(f).empty());

    // The status page view keeps its width and its margin inside the page.
    const wxSize page = f->m_infoPanel->GetClientSize();
    EXPECT_EQ(gHtmlWindow->GetRect(), wxRect(5, 5, 382, std::min(268, page.y - 10)));
}

}  // namespace
