#include "platform/bitmap_resource.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/platform.h"

namespace platform {

#ifdef __WXMSW__

wxBitmap loadBitmapResource(const char* name) {
    wxLogNull quiet;  // a missing resource gives an invalid bitmap, not a message box
    return wxBitmap(name, wxBITMAP_TYPE_BMP_RESOURCE);
}

wxImage loadImageResource(const char* name) {
    const wxBitmap bitmap = loadBitmapResource(name);
    return bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage();
}

#else

wxImage loadImageResource(const char* name) {
    ResourceBytes bytes;
    if (!findBitmapResource(name, bytes)) return wxImage();
    // The handler is registered by the toolkit's start-up; also decode without it.
    if (wxImage::FindHandler(wxBITMAP_TYPE_BMP) == nullptr) wxImage::AddHandler(new wxBMPHandler);
    wxLogNull quiet;  // a decoding failure gives an invalid image, not a message box
    wxMemoryInputStream stream(bytes.data, bytes.size);
    return wxImage(stream, wxBITMAP_TYPE_BMP);
}

wxBitmap loadBitmapResource(const char* name) {
    const wxImage image = loadImageResource(name);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

#endif

}  // namespace platform
