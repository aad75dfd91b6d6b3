#pragma once

// The table of resource files compiled into the executable, generated at build
// time from the files in resources/ (cmake/embed_resources.cmake).

#include <cstddef>

namespace platform {

struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedResource kEmbeddedResources[];
extern const std::size_t kEmbeddedResourceCount;

}  // namespace platform
