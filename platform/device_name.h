#pragma once

// Names that Windows reserves for devices. Both implementations refuse to call
// such a name a regular file, so a game folder behaves alike everywhere.

namespace platform {

// True when the last component of `path` (after the last "\" or "/") is a
// device name: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any letter
// case, with or without an extension, with blanks before the extension.
bool namesWindowsDevice(const char* path);

// ASCII letters compared without regard to case; no locale involved.
bool equalIgnoringCase(const char* a, const char* b);

}  // namespace platform
