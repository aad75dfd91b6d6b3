#pragma once

// Texts cross between the toolkit and the program's own strings as UTF-8, the
// file-name encoding of the systems we run on.

#include <wx/string.h>

#include "core/text_string.h"

inline TextString toText(const wxString& text) { return TextString(text.utf8_str().data()); }
inline wxString toWx(const TextString& text) { return wxString::FromUTF8(text.c_str()); }
