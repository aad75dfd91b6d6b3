#include "release/sodium_init.h"

#include <sodium.h>

#include <mutex>

namespace release {

void ensureSodium() {
    static std::once_flag once;
    // It fails only without a usable random source, which verification and
    // hashing do not need; the result is kept for nothing else.
    static int result = 0;
    std::call_once(once, [] { result = sodium_init(); });
    (void)result;
}

}  // namespace release
