#pragma once

// Shortens the shared transfer time-outs for one test, so that refused,
// stalled and slow servers fail within a second or so, and restores them
// afterwards.

#include "net/transfer.h"

namespace testsupport {

class ShortTransferLimits {
public:
    ShortTransferLimits() : saved_(net::transferLimits()) {
        net::transferLimits().connectTimeoutSeconds = 3;
        net::transferLimits().lowSpeedTimeSeconds = 1;
    }
    ~ShortTransferLimits() { net::transferLimits() = saved_; }
    ShortTransferLimits(const ShortTransferLimits&) = delete;
    ShortTransferLimits& operator=(const ShortTransferLimits&) = delete;

private:
    net::TransferLimits saved_;
};

}  // namespace testsupport
