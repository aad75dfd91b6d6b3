#pragma once

// Template part of wx_test_support.h; include that header instead.

#include <chrono>
#include <thread>

namespace testsupport {
namespace detail {
// One round of the event loop: toolkit events, pending wx events, idle handlers
// and deferred window destruction. Never blocks.
void pumpEventsOnce();
}  // namespace detail

template <typename Pred>
bool processEventsUntil(Pred done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        detail::pumpEventsOnce();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace testsupport
