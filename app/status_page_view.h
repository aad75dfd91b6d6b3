#pragma once

#include <string>

#include <wx/html/htmlwin.h>

// The status page view: shows only what the page itself holds. Nothing the
// page names is ever opened (no image, frame or style sheet, from the
// player's disk or anywhere else), and a click on a link does nothing, so a
// hostile page can neither read local files nor open an error dialog.
class StatusPageView : public wxHtmlWindow {
public:
    StatusPageView(wxWindow* parent, const wxPoint& pos, const wxSize& size);

    // Shows the page's bytes (UTF-8, or one character per byte when they are
    // not), or the short notice below when `safe` is false.
    void ShowPage(const std::string& bytes, bool safe);

    wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType type, const wxString& url, wxString* redirect) const override;
    void OnLinkClicked(const wxHtmlLinkInfo& link) override;
};

// Shown instead of a page that is too large or too deeply nested to lay out.
extern const char* const kStatusPageRefused;
