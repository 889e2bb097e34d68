// Bytes per second through a pseudo-terminal pair at the highest line rate
// (the port writing, the port reading with parity marks off and on, and a
// burst read by the RS-232 worker), and the main thread's time per frame
// while a worker streams: a script's poll of its read result and, when it is
// done, the next read posted. The goal for the frame is under 0.05 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devices/serial/rs232_thread.h"
#include "devices/serial/serial_port.h"

namespace {

using namespace devices;

constexpr uint32_t kHighestRate = 8;  // 250000 baud

struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    Pty() {
        char name[256] = {};
        ::openpty(&master, &slave, name, nullptr, nullptr);
        path = name;
        termios raw{};
        ::tcgetattr(master, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(master, TCSANOW, &raw);
    }
    ~Pty() {
        ::close(master);
        ::close(slave);
    }
    void drain() const {
        uint8_t chunk[4096];
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && ::read(master, chunk, sizeof chunk) > 0) {
        }
    }
};

struct OpenPort {
    serial_t* port = serial_new();
    explicit OpenPort(const Pty& pty, uint32_t parity = SERIAL_PARITY_NONE) {
        serial_set_device(port, pty.path);
        port->baud = kHighestRate;
        port->parity = parity;
        serial_open(port);
    }
    ~OpenPort() { serial_free(port); }
};

void BM_PtyWriteAtHighestRate(benchmark::State& state) {
    Pty pty;
    OpenPort open(pty);
    const std::vector<uint8_t> bytes(4096, 0x5A);
    for (auto _ : state) {
        size_t written = 0;
        serial_write(open.port, bytes.data(), bytes.size(), &written);
        pty.drain();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_PtyWriteAtHighestRate);

void readThroughPort(benchmark::State& state, uint32_t parity) {
    Pty pty;
    OpenPort open(pty, parity);
    const std::vector<uint8_t> bytes(2048, 0x33);
    std::vector<uint8_t> buffer(bytes.size());
    for (auto _ : state) {
        ::write(pty.master, bytes.data(), bytes.size());
        size_t got = 0;
        while (got < bytes.size()) {
            size_t n = 0;
            serial_read(open.port, buffer.data() + got, bytes.size() - got, &n, 100);
            got += n;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_PtyReadAtHighestRate(benchmark::State& state) { readThroughPort(state, SERIAL_PARITY_NONE); }
BENCHMARK(BM_PtyReadAtHighestRate);

void BM_PtyReadWithParityMarks(benchmark::State& state) { readThroughPort(state, SERIAL_PARITY_EVEN); }
BENCHMARK(BM_PtyReadWithParityMarks);

void BM_Rs232WorkerBurstRead(benchmark::State& state) {
    Pty pty;
    Rs232Thread port;
    auto opened = port.open(pty.path, kHighestRate, 3, 0, 0, 0);
    while (opened->busy())
        std::this_thread::yield();
    port.setReadTimeouts(100, 5);
    const std::vector<uint8_t> bytes(2048, 0x44);
    for (auto _ : state) {
        ::write(pty.master, bytes.data(), bytes.size());
        auto read = port.read();
        while (read->busy())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        benchmark::DoNotOptimize(read->getData().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Rs232WorkerBurstRead)->Unit(benchmark::kMillisecond);

// One frame's work of a script that streams from its port.
void BM_MainThreadFrameWhileAWorkerStreams(benchmark::State& state) {
    Pty pty;
    Rs232Thread port;
    auto opened = port.open(pty.path, kHighestRate, 3, 0, 0, 0);
    while (opened->busy())
        std::this_thread::yield();
    // The peer never waits for room: once the frames stop posting reads,
    // nobody takes what it writes.
    ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    std::atomic<bool> streaming{true};
    std::thread peer([&] {
        const std::vector<uint8_t> chunk(256, 0x77);
        while (streaming) {
            ::write(pty.master, chunk.data(), chunk.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::shared_ptr<Rs232ThreadReadResult> read = port.read();
    size_t bytes = 0;
    for (auto _ : state) {
        if (!read->busy()) {
            bytes += read->getData().size();
            read = port.read();
        }
        benchmark::DoNotOptimize(read.get());
    }
    state.counters["bytes"] = double(bytes);
    streaming = false;
    peer.join();
}
BENCHMARK(BM_MainThreadFrameWhileAWorkerStreams)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
