/*
 * Bitmap lookup for builds without embedded resources: every name is reported missing.
 */
#include "platform/platform.h"

namespace platform {
bool findBitmapResource(const char*, ResourceBytes&) { return false; }
}  // namespace platform
