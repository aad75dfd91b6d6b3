/*
 * Checks a window tree for controls that are not wholly visible. layoutFaults finds the screen top
 * of a frame's status bar, if there is one, and hands it to check. check descends depth first
 * through every shown, non-top-level child and appends one message per fault to a shared list.
 * describe and text turn a window and a rectangle into the words of those messages.
 */
#include "support/layout_check.h"

#include <sstream>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/window.h>

namespace testsupport {

namespace {

std::string text(const wxRect& r) {
    std::ostringstream out;
    // Prints as "x,y widthxheight", for example "600,20 100x30".
    out << r.x << "," << r.y << " " << r.width << "x" << r.height;
    return out.str();
}

bool ownedByToolkit(wxWindow* window) {
    // The frame's bars and the scroll bars a view makes for itself are
    // placed by the toolkit, not by our layout.
    wxFrame* frame = dynamic_cast<wxFrame*>(window->GetParent());
    return frame != nullptr &&
           (window == frame->GetStatusBar() || static_cast<wxWindow*>(frame->GetMenuBar()) == window);
}

// statusBarTop is a screen y coordinate, or -1 when there is no status bar to check against.
void check(wxWindow* parent, int statusBarTop, std::vector<std::string>& faults) {
    const wxSize inside = parent->GetClientSize();
    std::vector<wxWindow*> shown;
    for (wxWindow* child : parent->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel() || ownedByToolkit(child)) continue;
        shown.push_back(child);
        const wxRect r = child->GetRect();
        // A notebook's page fills the notebook's page area, which the toolkit places.
        const bool page = dynamic_cast<wxNotebook*>(parent) != nullptr;
        // Contains needs both corners inside: a child at 600,20 100x30 in a 680x360 inside has its
        // right edge at 699, past 679, so it is reported as cut.
        if (!page && !wxRect(wxPoint(0, 0), inside).Contains(r))
            faults.push_back(describe(child) + ": " + text(r) + " cut by its parent's inside " +
                             std::to_string(inside.x) + "x" + std::to_string(inside.y));
        const wxRect onScreen = child->GetScreenRect();
        // GetBottom is y + height - 1, so a child whose last pixel row lies on the status bar's
        // first row already counts as hidden.
        if (statusBarTop >= 0 && onScreen.GetBottom() >= statusBarTop)
            faults.push_back(describe(child) + ": bottom at " + std::to_string(onScreen.GetBottom()) +
                             " on screen, under the status bar from " + std::to_string(statusBarTop));
        check(child, statusBarTop, faults);
    }
    // Overlap is checked only between siblings, pair by pair, among the children kept above, so a
    // grandchild is compared only with its own siblings.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                faults.push_back(describe(shown[i]) + " " + text(shown[i]->GetRect()) + " overlaps " +
                                 describe(shown[j]) + " " + text(shown[j]->GetRect()));
}

}  // namespace

std::string describe(wxWindow* window) {
    const wxString label = window->GetLabel();
    // An empty label falls back to the window name.
    return std::string((label.empty() ? window->GetName() : label).utf8_str());
}

std::vector<std::string> layoutFaults(wxWindow* top) {
    std::vector<std::string> faults;
    int statusBarTop = -1;
    if (auto* frame = dynamic_cast<wxFrame*>(top); frame != nullptr && frame->GetStatusBar() != nullptr)
        statusBarTop = frame->GetStatusBar()->GetScreenPosition().y;
    check(top, statusBarTop, faults);
    return faults;
}

}  // namespace testsupport
