// Bitmap resources on POSIX: the BMP files themselves, compiled in. Names match
// in any letter case, as Windows resource names do.

#include "platform/windows_names.h"
#include "platform/embedded_resources.h"
#include "platform/platform.h"

namespace platform {

bool findBitmapResource(const char* name, ResourceBytes& out) {
    if (name == nullptr) return false;
    for (std::size_t i = 0; i < kEmbeddedResourceCount; ++i) {
        if (equalIgnoringCase(kEmbeddedResources[i].name, name)) {
            out.data = kEmbeddedResources[i].data;
            out.size = kEmbeddedResources[i].size;
            return true;
        }
    }
    return false;
}

}  // namespace platform
