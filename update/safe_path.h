#pragma once

#include "core/text_string.h"

// True when a relative path from the server stays below the working folder on
// every platform: not empty, not starting with a separator, no ":", no NUL
// byte, and no component (split on "\" and "/") that is empty, "..", a Windows
// device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, any case, any extension) or
// ends in a dot or a blank, or that carries the prefix of the patcher's own
// files (so no entry can replace the update lock or collide with a part file).
bool isSafeRelativePath(const TextString& path);

// True when a relative path from the server names the working folder's
// "current.cfg" (in any letter case): only the updater writes that file, when
// it records the installed version after a fully successful update.
bool namesVersionFile(const TextString& path);
