#pragma once
// A cabinet for the kiosk credit: a memory of its own with a board whose RAM
// keeps every committed image (mode 3 unless the case sets localServer), a
// fake kiosk service, and a kiosk credit over both. `restart` is the next
// start of the process: a memory loaded from the board's RAM and a new
// kiosk credit.
#include <cstring>
#include <memory>
#include <vector>

#include "base/block_decipher.h"
#include "board/kiosk/kiosk_credit.h"
#include "board/memory/memory_board.h"
#include "board/memory/memory_layout.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"
#include "tests/board/kiosk/support/fake_kiosk_service.h"

namespace kiosk_test {

class RamBoard : public board::XMemoryBoard {
public:
    void memEncrypt(board::XMemory& memory) override {
        ram.assign(memory.image(), memory.image() + board::layout::kImageSize);
        memory.releaseHandOver();
    }
    std::vector<uint8_t> ram;
};

struct KioskCabinet {
    static constexpr int32_t kSerial = 0x00A1B2C3;

    std::shared_ptr<RamBoard> board = std::make_shared<RamBoard>();
    std::shared_ptr<FakeKioskService> service = std::make_shared<FakeKioskService>();
    std::shared_ptr<board::KioskQuerySink> sink;
    std::unique_ptr<board::XMemory> memory;
    std::shared_ptr<board::TKioskCredit> kiosk;
    int32_t serial = kSerial;

    // The kiosk credit's queries go to the fake service unless another sink is given.
    explicit KioskCabinet(std::shared_ptr<board::KioskQuerySink> sink = nullptr) : sink(std::move(sink)) {
        memory = std::make_unique<board::XMemory>();
        memory->checkImage();
        start();
    }

    void restart() {
        kiosk.reset();
        memory = std::make_unique<board::XMemory>();
        std::memcpy(memory->image(), board->ram.data(), board->ram.size());
        memory->checkImage();
        start();
    }

    board::KioskServices services() {
        return {memory.get(), sink ? sink : service, [this] { return serial; }, constants()};
    }
    static std::vector<uint32_t> constants() { return base::defaultKioskCipherParams().constants; }

    board::VltRecord record() {
        board::XMemoryLock hold(*memory, false);
        return memory->vltRecord();
    }
    board::VltKey key() {
        board::XMemoryLock hold(*memory, false);
        return memory->vltKey();
    }
    PlainBlock plain(const FakeQuery& query) {
        return FakeKioskService::plainBlock(query, key(), serial, constants());
    }
    qm2::tree_var_t sent() { return FakeKioskService::parameterOf(service->last()); }

private:
    void start() {
        memory->setBoard(board);
        kiosk = board::TKioskCredit::create(services());
    }
};

}  // namespace kiosk_test
