#pragma once

#include <wx/app.h>

// The application object: creates and shows the main frame.
class PatcherApp : public wxApp {
public:
    bool OnInit() override;
};
