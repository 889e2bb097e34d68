// The terminal link: sealing and opening a 10 KB packet; the main thread's
// time per frame for 10, 100 and 1,000 packets that arrived since the last
// frame; and a query's round trip on loopback (client, server, their worker
// threads and the main thread that answers) beside a plain asio echo of the
// same bytes in the same run.
#include <benchmark/benchmark.h>

#include <asio.hpp>

#include <atomic>
#include <thread>

#include "engine/core/thread_message_queue.h"
#include "engine/tasks/main_thread_link.h"
#include "net/terminal/client.h"
#include "net/terminal/packet.h"
#include "net/terminal/send_query.h"
#include "net/terminal/server.h"

namespace {

using namespace vek::int_network;

uint16_t freePort() {
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor(context, {asio::ip::make_address_v4("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

std::string loopback(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// The main thread of the benchmarks: this thread, with a queue of its own.
struct MainThread {
    engine::ThreadMessageQueue queue;
    MainThread() { engine::tasks::bindMainThread(queue); }
    ~MainThread() {
        frame();
        engine::tasks::unbindMainThread();
    }
    void frame() {
        engine::ThreadMessageQueue::PeekMessage message;
        while (queue.peek(message, true)) {
        }
    }
    template <class Condition>
    void until(Condition condition) {
        while (!condition())
            frame();
    }
};

void BM_SealAndOpen10KB(benchmark::State& state) {
    const std::string payload(10 * 1024, 'p');
    for (auto _ : state) {
        std::string packet = makePacketBytes(payload, 1);
        uint32_t id = 0;
        sealPacketBytes(packet, 1, id);
        uint8_t kind = 0;
        uint32_t openedId = 0;
        benchmark::DoNotOptimize(openPacket(packet, kind, openedId));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
BENCHMARK(BM_SealAndOpen10KB);

// A server whose session receives `count` queries between two frames: the
// timed part is the one frame that hands them all to the handler.
void BM_FrameWithArrivedPackets(benchmark::State& state) {
    const int count = int(state.range(0));
    MainThread main;
    const uint16_t port = freePort();
    const auto server = createServer("bench frame");
    size_t seen = 0;
    server->handlers.onRx.push_back([&](const std::shared_ptr<SendQuery>& query) { seen += query->resultBytes().size(); });
    server->start(loopback(port));
    main.until([&] { return server->started(); });
    asio::io_context context;
    asio::ip::tcp::socket peer(context);
    peer.connect({asio::ip::make_address_v4("127.0.0.1"), port});
    std::string burst;
    for (int i = 0; i < count; ++i) {
        std::string packet = makePacketBytes("a query of some forty bytes, as a game sends", 1);
        uint32_t id = 0;
        sealPacketBytes(packet, 1, id);
        burst += packet;
    }
    main.frame();
    for (auto _ : state) {
        state.PauseTiming();
        asio::write(peer, asio::buffer(burst));
        while (main.queue.size() < size_t(count))
            std::this_thread::yield();
        state.ResumeTiming();
        main.frame();
    }
    benchmark::DoNotOptimize(seen);
    server->handlers.clear();
    releaseServers();
}
BENCHMARK(BM_FrameWithArrivedPackets)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One query and its result: the client's worker writes it, the server's
// worker reads it, the main thread's handler answers, and the client's
// worker completes it; the main thread polls it as a script would.
void BM_QueryRoundTrip(benchmark::State& state) {
    MainThread main;
    const uint16_t port = freePort();
    const auto server = createServer("bench trip");
    server->handlers.onRx.push_back([](const std::shared_ptr<SendQuery>& query) { query->sendResult(query->resultBytes()); });
    server->start(loopback(port));
    main.until([&] { return server->started(); });
    const auto client = createClient("bench trip");
    client->start(loopback(port));
    main.until([&] { return client->connected(); });
    const std::string payload(64, 'q');
    for (auto _ : state) {
        const auto query = client->sendQuery(payload, 1, 0);
        main.until([&] { return !query->busy(); });
    }
    server->handlers.clear();
    releaseClients();
    releaseServers();
}
BENCHMARK(BM_QueryRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: the same bytes (a sealed 64-byte query) echoed by a plain asio
// server thread to a blocking client.
void BM_PlainAsioEcho(benchmark::State& state) {
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor(context, {asio::ip::make_address_v4("127.0.0.1"), 0});
    std::string packet = makePacketBytes(std::string(64, 'q'), 1);
    uint32_t id = 0;
    sealPacketBytes(packet, 1, id);
    std::thread echo([&] {
        asio::ip::tcp::socket socket = acceptor.accept();
        std::string buffer(packet.size(), '\0');
        asio::error_code error;
        while (asio::read(socket, asio::buffer(buffer), error) == buffer.size() && !error)
            asio::write(socket, asio::buffer(buffer), error);
    });
    asio::ip::tcp::socket client(context);
    client.connect(acceptor.local_endpoint());
    client.set_option(asio::ip::tcp::no_delay(true));
    std::string back(packet.size(), '\0');
    for (auto _ : state) {
        asio::write(client, asio::buffer(packet));
        asio::read(client, asio::buffer(back));
    }
    client.close();
    echo.join();
}
BENCHMARK(BM_PlainAsioEcho)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
