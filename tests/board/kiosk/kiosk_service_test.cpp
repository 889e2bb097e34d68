// What the kiosk credit's service takes from the parameter store at its
// start: the accounting memory's mode follows the `localServer` it read
// then, not the store's value at each transfer.
#include "board/kiosk/kiosk_service.h"

#include <gtest/gtest.h>

#include "base/vek_params.h"
#include "board/memory/x_memory.h"

namespace {

TEST(KioskService, TheLocalServerSettingIsReadOnceAtTheStart) {
    board::XMemory& memory = board::XMemory::instance();
    const uint8_t local = memory.hasBoard() ? 2 : 1;
    const uint8_t remote = memory.hasBoard() ? 3 : 0;
    base::VekParams params;
    ASSERT_TRUE(params.runChunk("localServer = true"));
    const board::KioskService::Setup setup = board::KioskService::Setup::fromParams(params);
    EXPECT_TRUE(setup.localServer);
    board::KioskService::start(setup);
    EXPECT_EQ(memory.getMode(), local);
    params.setBool("localServer", false);
    EXPECT_EQ(memory.getMode(), local) << "a later change of the store is not read";
    board::KioskService::release();
    base::VekParams empty;
    board::KioskService::start(board::KioskService::Setup::fromParams(empty));
    EXPECT_EQ(memory.getMode(), remote);
    board::KioskService::release();
}

}  // namespace
