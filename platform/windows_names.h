#pragma once

// How Windows treats file and resource names, for both implementations: the
// names it reserves for devices (never a regular file, on either platform) and
// names that match in any letter case.

namespace platform {

// True when the last component of `path` (after the last "\" or "/") is a
// device name: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any letter
// case, with or without an extension, with blanks before the extension.
bool namesWindowsDevice(const char* path);

// ASCII letters compared without regard to case; no locale involved.
bool equalIgnoringCase(const char* a, const char* b);

}  // namespace platform
