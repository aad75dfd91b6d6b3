#pragma once

namespace release {

// libsodium's one-time set-up, safe to call from any thread, any number of times.
void ensureSodium();

}  // namespace release
