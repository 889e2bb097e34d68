// Microseconds per SAS frame decoded (unpack into a message made by the
// command table's factory) and encoded (pack of a filled message), for the
// current credits answer 1A, the selected meters answer 2F with ten meters
// and the extended meters answer 6F with twenty; and the one build of every
// SAS table at start-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "sas/codec/data_connector.h"
#include "sas/codec/exception_table.h"
#include "sas/codec/meter_table.h"
#include "sas/messages/command_table.h"
#include "sas/messages/game_meter_polls.h"
#include "sas/messages/meter_polls.h"

namespace {

// Must run first: the tables are built once per process.
void BM_SasBuildAllTables(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(&sas::get_command_table());
        benchmark::DoNotOptimize(&sas::get_meter_table());
        benchmark::DoNotOptimize(&sas::get_long_poll_meter_table());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

std::shared_ptr<sas::sas_data_t> filled_answer(uint8_t code) {
    auto answer = sas::get_command_table()[code].response_factory(sas::default_connector);
    answer->address = 1;
    if (auto* credits = dynamic_cast<sas::meter_fields_response_t*>(answer.get()))
        credits->values[0] = 12345678;
    if (auto* meters = dynamic_cast<sas::meters_for_game_response_2F_t*>(answer.get())) {
        meters->game_number = 1;
        const uint8_t codes[10] = {0x00, 0x01, 0x02, 0x05, 0x06, 0x0C, 0x0D, 0x0E, 0x80, 0x86};
        for (uint8_t code : codes)
            meters->meters.emplace_back(code, 1234567890);
    }
    if (auto* extended = dynamic_cast<sas::send_extended_meters_for_game_response_6F_t*>(answer.get())) {
        extended->game_number = 1;
        for (unsigned short code = 0; code < 20; ++code)
            extended->meters.emplace_back(code, code % 2 ? 5 : 4, 12345678);
    }
    return answer;
}

void BM_SasEncodeAnswer(benchmark::State& state) {
    const auto answer = filled_answer(uint8_t(state.range(0)));
    std::vector<uint8_t> frame;
    for (auto _ : state) {
        frame.clear();
        answer->pack(frame);
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["bytes"] = double(frame.size());
}

void BM_SasDecodeAnswer(benchmark::State& state) {
    const uint8_t code = uint8_t(state.range(0));
    std::vector<uint8_t> frame;
    filled_answer(code)->pack(frame);
    const sas::command_info_t& entry = sas::get_command_table()[code];
    for (auto _ : state) {
        auto answer = entry.response_factory(sas::default_connector);
        sas::unpack_buffer_t in{frame, 0};
        answer->unpack(in);
        benchmark::DoNotOptimize(answer.get());
    }
}

}  // namespace

BENCHMARK(BM_SasBuildAllTables)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SasEncodeAnswer)->Arg(0x1A)->Arg(0x2F)->Arg(0x6F)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SasDecodeAnswer)->Arg(0x1A)->Arg(0x2F)->Arg(0x6F)->Unit(benchmark::kMicrosecond);
