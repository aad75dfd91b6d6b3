#pragma once

#include "core/text_string.h"

// True when a relative path from the server stays below the working folder on
// every platform: not empty, not starting with a separator, no ":", no NUL
// byte, and no component (split on "\" and "/") that is empty, "..", a Windows
// device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, any case, any extension) or
// ends in a dot or a blank. Nor may it name the working folder's "current.cfg"
// (in any letter case): only the updater records the installed version, after
// a fully successful update.
bool isSafeRelativePath(const TextString& path);
