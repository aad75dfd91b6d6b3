#pragma once

// A stand-in for the network transfer where libcurl cannot be built (the
// Windows build here): it implements net/transfer.h by serving
// "http://<any host>/<path>" from the file <root>/<path>. Only tests link it.
//   missing file: code 22 with failOnHttpError, else a short error page
//   other scheme: code 1; above maxBytes: code 63, nothing written
//   stop set: code 42; sink that cannot be written: code 23

#include <string>
#include <vector>

namespace testsupport {

// The folder the files are served from ("/" or "\" separated, no trailing one).
void setLocalTransferRoot(const std::string& root);
// Every URL asked for since the last clear, in order.
std::vector<std::string> localTransferRequests();
void clearLocalTransferRequests();

}  // namespace testsupport
