#pragma once

// The result codes a transfer reports. The numbers are libcurl's, so the log
// lines that print them ("Error code: N", "ERROR=N") read the same whichever
// code produced the failure; code outside the transfer never needs curl's header.

namespace net {

constexpr int kTransferOk = 0;
constexpr int kTransferUnsupportedProtocol = 1;
constexpr int kTransferFailedInit = 2;
constexpr int kTransferCouldNotConnect = 7;
constexpr int kTransferPartialFile = 18;
constexpr int kTransferHttpError = 22;       // HTTP status of 400 or more
constexpr int kTransferWriteError = 23;      // the local file could not be written
constexpr int kTransferTimedOut = 28;
constexpr int kTransferTooManyRedirects = 47;
constexpr int kTransferEmptyReply = 52;      // the server closed without answering
constexpr int kTransferSendError = 55;
constexpr int kTransferReceiveError = 56;    // the connection broke while receiving
constexpr int kTransferAborted = 42;         // stopped on request
constexpr int kTransferFileTooLarge = 63;    // above the size cap

}  // namespace net
