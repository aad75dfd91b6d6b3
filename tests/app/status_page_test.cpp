// Hostile news pages in the real window: too deep, too many tags, larger than
// the cap, or naming files on the player's disk. None may crash or freeze the
// window, open a dialog, or read a local file; the update goes on.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <chrono>
#include <string>

#include "app/status_page_view.h"
#include "frame_fixture.h"
#include "support/wx_test_support.h"

using namespace std::chrono_literals;

namespace {

std::string repeat(const std::string& unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

using StatusPageTest = apptest::FrameFixture;

// Closing takes no longer than a second: the GUI thread is not held up.
void expectClosesWithinASecond(PatcherFrame* frame, const std::function<bool()>& closed) {
    const auto start = std::chrono::steady_clock::now();
    frame->Close(true);
    EXPECT_TRUE(closed());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(StatusPageTest, HostilePagesAreReplacedByANoticeAndTheUpdateGoesOn) {
    struct {
        const char* label;
        std::string page;
    } cases[] = {
        {"tables nested 20,000 deep", repeat("<table><tr><td>", 20000) + "x" + repeat("</td></tr></table>", 20000)},
        {"lists nested 50 deep", repeat("<ul><li>", 50) + "x" + repeat("</li></ul>", 50)},
        {"a megabyte of stray cells", repeat("<td>x</td>", 100000)},
        // Past the download cap: kept cut at the cap, which the view refuses.
        {"eight megabytes of text", std::string(8 * 1024 * 1024 - 100, 'w')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        server_.setFile("/zephyr/1/status.html", c.page, 200, "text/html");
        log_.str("");
        testsupport::MessageBoxRecorder boxes;
        PatcherFrame* frame = openFrame();
        ASSERT_TRUE(runFinished());
        EXPECT_EQ(gHtmlWindow->ToText().Trim(false).Trim(), wxString(kStatusPageRefused));
        EXPECT_EQ(std::string::npos, log_.str().find("Error code")) << log_.str();
        EXPECT_TRUE(boxes.seen().empty());
        expectClosesWithinASecond(frame, [this] { return frameClosed(); });
    }
}

// A large picture on the player's disk, named absolutely and relative to the
// working folder, where the page was stored: shown, it would make the page
// scroll far; blocked, the page stays small.
TEST_F(StatusPageTest, PagesNeverLoadLocalFilesAndLinksDoNothing) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    wxImage picture(800, 800);
    const std::string pictureFile = work_.file("picture.png");
    ASSERT_TRUE(picture.SaveFile(pictureFile, wxBITMAP_TYPE_PNG));
    server_.setFile("/zephyr/1/status.html",
                    "<html><body><p>News</p><img src=\"file://" + pictureFile +
                        "\"><img src=\"picture.png\"><a href=\"file:///etc/passwd\">link</a>"
                        "<a href=\"picture.png\">link</a></body></html>",
                    200, "text/html");
    testsupport::MessageBoxRecorder boxes;
    PatcherFrame* frame = openFrame();
    ASSERT_TRUE(runFinished());
    ASSERT_NE(wxNOT_FOUND, gHtmlWindow->ToText().Find("News"));
    EXPECT_LT(gHtmlWindow->GetVirtualSize().y, 400) << "a local picture was loaded";

    // A click on either link: nothing is opened, no dialog, the page stays.
    const wxString before = gHtmlWindow->ToText();
    for (const char* href : {"file:///etc/passwd", "picture.png", "http://127.0.0.1:1/"})
        gHtmlWindow->OnLinkClicked(wxHtmlLinkInfo(href));
    testsupport::processEventsFor(100ms);
    EXPECT_EQ(gHtmlWindow->ToText(), before);
    EXPECT_TRUE(gHtmlWindow->GetOpenedPage().empty());
    EXPECT_TRUE(boxes.seen().empty());
    expectClosesWithinASecond(frame, [this] { return frameClosed(); });
}

}  // namespace
