#pragma once

// Bitmaps compiled into the executable, as wxWidgets objects.

#include <wx/bitmap.h>
#include <wx/image.h>

namespace platform {

// The bitmap of that resource name ("zephyrlogo", "wiztest", "wiztest2"), or
// an invalid bitmap (IsOk() false) when there is none.
wxBitmap loadBitmapResource(const char* name);

// The same picture decoded into an image; needs no display. Invalid image
// when there is none.
wxImage loadImageResource(const char* name);

}  // namespace platform

using platform::loadBitmapResource;
