/*
 * Shows the status page in an HTML window named "htmlWindow", the name the update view uses to
 * find it. A page that failed the check is replaced by a fixed notice, and every URL request and
 * link click is ignored.
 */
#include "app/status_page_view.h"

const char* const kStatusPageRefused = "The news page could not be shown.";

StatusPageView::StatusPageView(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxHtmlWindow(parent, wxID_ANY, pos, size, wxHW_SCROLLBAR_AUTO, "htmlWindow") {}

void StatusPageView::ShowPage(const std::string& bytes, bool safe) {
    if (!safe) {
        SetPage(wxString("<html><body><p>") + kStatusPageRefused + "</p></body></html>");
        return;
    }
    // Invalid UTF-8 yields an empty string, so non-empty bytes then fall back to Latin-1, one
    // character per byte.
    wxString page = wxString::FromUTF8(bytes.c_str(), bytes.size());
    if (page.empty() && !bytes.empty()) page = wxString(bytes.c_str(), wxConvISO8859_1, bytes.size());
    SetPage(page);
}

wxHtmlOpeningStatus StatusPageView::OnOpeningURL(wxHtmlURLType, const wxString&, wxString*) const {
    return wxHTML_BLOCK;
}

void StatusPageView::OnLinkClicked(const wxHtmlLinkInfo&) {}
