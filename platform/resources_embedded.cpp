// Bitmap resources on POSIX: the BMP files themselves, compiled in.

#include <cstring>

#include "platform/embedded_resources.h"
#include "platform/platform.h"

namespace platform {

bool findBitmapResource(const char* name, ResourceBytes& out) {
    if (name == nullptr) return false;
    for (std::size_t i = 0; i < kEmbeddedResourceCount; ++i) {
        if (std::strcmp(kEmbeddedResources[i].name, name) == 0) {
            out.data = kEmbeddedResources[i].data;
            out.size = kEmbeddedResources[i].size;
            return true;
        }
    }
    return false;
}

}  // namespace platform
