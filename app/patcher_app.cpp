#include "app/patcher_app.h"

#include "app/patcher_frame.h"

bool PatcherApp::OnInit() {
    // The frame deletes itself when closed; the toolkit takes it as the top window.
    PatcherFrame* frame = new PatcherFrame("Zephyr BETA");
    frame->Show(true);
    return true;
}
