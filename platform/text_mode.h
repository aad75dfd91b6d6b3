#pragma once

// Windows text-mode semantics on top of binary stdio files.

#include <cstdio>
#include <istream>
#include <memory>

namespace platform {

// Returns a FILE* that writes through `raw`, turning each line feed into
// carriage return + line feed; closing it closes `raw` and reports write
// errors. Null (and `raw` closed) on failure.
std::FILE* wrapTextModeWriter(std::FILE* raw);

// Takes ownership of `raw` (opened for binary reading) and returns a stream
// that drops a carriage return standing directly before a line feed and ends
// at a Ctrl-Z byte (0x1A).
std::unique_ptr<std::istream> makeTextModeReader(std::FILE* raw);

}  // namespace platform
