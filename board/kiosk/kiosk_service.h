#pragma once
// The kiosk credit's front door in the host's service list. The transfer
// object itself is made when scripts first move credit
// (checkVltCreditCreate); the start gives it the data block's cipher
// constants and the accounting memory its `localServer` setting from the
// parameter store, and the release drops it with what it still waits for
// (the open transfer stays in the accounting memory).
#include <cstdint>
#include <vector>

namespace base {
class VekParams;
}

namespace board {

struct KioskService {
    struct Setup {
        // The data block cipher's half-round constants; empty: the built-in ones.
        std::vector<uint32_t> cipherConstants;
        // `localServer` (default false), read once: a local server books
        // at once instead of asking the kiosk service (XMemory::getMode).
        bool localServer = false;

        static Setup fromParams(base::VekParams& params);
    };

    static void start(const Setup& setup);
    // Lets the transfer object, when there is one, settle a query whose
    // exchange failed.
    static void frameUpdate();
    static void release();
};

}  // namespace board
