#pragma once

class wxWindow;

// Builds, runs (modally) and destroys the mod update wizard, as a child of `parent`.
void showUpdateWizard(wxWindow* parent);
