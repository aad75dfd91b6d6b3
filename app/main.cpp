// The process entry: the toolkit creates PatcherApp and runs its main loop.
#include "app/patcher_app.h"

wxIMPLEMENT_APP(PatcherApp);
