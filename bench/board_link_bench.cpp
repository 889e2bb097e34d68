// Microseconds of the game board's own work: one turn's packet encoded and
// its reply decoded (heartbeat, outputs and an image write out; heartbeat,
// inputs, SAS bytes and an answer back), and the board thread's share of a
// save that changed one counter (the bank compared record by record, the
// changed records and the header enciphered, the bank summed), plus the
// memory's commit that hands the image over.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/params_settings.h"
#include "board/link/board_packet.h"
#include "board/link/board_ram.h"
#include "board/memory/memory_board.h"
#include "board/memory/memory_layout.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"

namespace {

using namespace board;

const packet::Rounds& rounds() { return base::defaultBoardLinkParams().packetRounds; }

void BM_BoardTurnEncodeDecode(benchmark::State& state) {
    std::vector<uint8_t> out;
    packet::appendRecord(out, packet::kHeartbeat, std::vector<uint8_t>(8, 1));
    packet::appendRecord(out, packet::kOutputs, std::vector<uint8_t>{0x10, 0, 0});
    packet::appendRecord(out, packet::kImage, std::vector<uint8_t>(19, 0x5A));
    std::vector<uint8_t> back;
    packet::appendRecord(back, packet::kHeartbeat, std::vector<uint8_t>(8, 2));
    packet::appendRecord(back, packet::kInputs, std::vector<uint8_t>{1, 0, 0});
    packet::appendRecord(back, packet::kSas, std::vector<uint8_t>{16, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    packet::appendRecord(back, packet::kPassword, std::vector<uint8_t>{1});
    const std::vector<uint8_t> reply = packet::encode(back, rounds());
    for (auto _ : state) {
        std::vector<uint8_t> packet = packet::encode(out, rounds());
        benchmark::DoNotOptimize(packet.data());
        std::vector<uint8_t> received = reply;
        std::span<const uint8_t> area;
        benchmark::DoNotOptimize(packet::decode(received, rounds(), area));
        benchmark::DoNotOptimize(area.data());
    }
}
BENCHMARK(BM_BoardTurnEncodeDecode)->Unit(benchmark::kMicrosecond);

void BM_BoardSaveOfOneChangedCounter(benchmark::State& state) {
    const RamKey key{base::defaultBoardLinkParams().ramKeyWords, 0x1234};
    BoardRam ram;
    ram.format(key);
    std::vector<uint8_t> image(layout::kImageSize, 0);
    ram.commit(image, key);
    ram.commit(image, key);
    uint32_t counter = 0;
    const size_t at = layout::kCredit.at(layout::credit::kCredit);
    for (auto _ : state) {
        layout::put<uint32_t>(image.data(), at, ++counter);
        benchmark::DoNotOptimize(ram.commit(image, key).size());
    }
}
BENCHMARK(BM_BoardSaveOfOneChangedCounter)->Unit(benchmark::kMicrosecond);

// The memory's side of the same save: checksums and the copy handed over.
class CopyingBoard : public XMemoryBoard {
public:
    void memEncrypt(XMemory& memory) override {
        copy.assign(memory.image(), memory.image() + XMemory::kImageSize);
        memory.releaseHandOver();
    }
    std::vector<uint8_t> copy;
};

void BM_BoardCommitHandOver(benchmark::State& state) {
    XMemory memory(MemoryClock{[] { return 1000u; }, [] { return int64_t(1700000000); }});
    memory.checkImage();
    memory.setBoard(std::make_shared<CopyingBoard>());
    uint32_t counter = 0;
    for (auto _ : state) {
        XMemoryLock hold(memory, true);
        layout::put<uint32_t>(memory.image(), layout::kCredit.at(layout::credit::kCredit), ++counter);
    }
    memory.setBoard(nullptr);
}
BENCHMARK(BM_BoardCommitHandOver)->Unit(benchmark::kMicrosecond);

}  // namespace
