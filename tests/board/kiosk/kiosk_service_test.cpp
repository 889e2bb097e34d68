// What the kiosk credit's service takes from the parameter store at its
// start: the accounting memory's mode follows the `localServer` it read
// then, not the store's value at each transfer; and its frame step.
#include "board/kiosk/kiosk_service.h"

#include <gtest/gtest.h>

#include "base/vek_params.h"
#include "board/memory/error_states.h"
#include "board/memory/x_memory.h"
#include "kiosk_cabinet.h"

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

// The frame step settles a failed exchange of the process's kiosk credit
// without a script asking: the error state is there in the same frame.
TEST(KioskService, TheFrameStepSettlesAFailedExchange) {
    board::KioskService::frameUpdate();  // no kiosk credit yet: nothing to do
    kiosk_test::KioskCabinet c;
    board::setKioskServicesFactory([&c] { return c.services(); });
    board::checkVltCreditCreate();
    const std::shared_ptr<board::TKioskCredit> credit = board::TKioskCredit::instance();
    ASSERT_TRUE(credit->SendChanges(70, 0, board::TCreditFrom::Key));
    kiosk_test::FakeKioskService::fail(c.service->last());
    EXPECT_FALSE(c.memory->isErrorState(board::kErrorKioskSendIn));
    board::KioskService::frameUpdate();
    EXPECT_TRUE(c.memory->isErrorState(board::kErrorKioskSendIn));
    EXPECT_EQ(c.record().sequence, 1);  // still open, to be sent again
    board::releaseVltCredit();
    board::setKioskServicesFactory({});
}

}  // namespace
