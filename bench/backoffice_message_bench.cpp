// One back-office exchange's message work for a batch of ten queries, each
// with a small parameter: the request built, encoded, padded, enciphered and
// written as hexadecimal; and the reply (ten results with data, one with an
// info block) deciphered, unpadded, decoded and read into plain values.
//
// And a whole reply as the main thread lives it: the client's frame step run
// at 60 frames a second against the loopback back-office server, from the
// frame that sends a batch until every query of it has its result, for
// replies of 1 KB to 4 MB, carried by one query or spread over queries of
// about 1 KB each (and 4 MB over queries of 256 bytes). Each frame times the main thread's queue (where the HTTP
// task's events arrive) together with the client's update. The time column
// is an exchange's largest frame after the one that sends the batch
// ("worst_frame_us" the largest of all, "reply_us" those frames in all),
// "frames" the frames the exchange took, the sending one included, and
// "send_frame_us" the sending frame (the request's encoding).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/thread_message_queue.h"
#include "engine/tasks/main_thread_link.h"
#include "net/backoffice/backoffice_message.h"
#include "net/backoffice/client_main.h"
#include "net/backoffice/reply_reader.h"
#include "net/backoffice/request_tree.h"
#include "engine/http/http_request_task.h"
#include "script/tree_codec.h"
#include "tests/net/backoffice/support/backoffice_test_server.h"

namespace {

constexpr size_t kBatch = 10;

qm2::tree_var_t smallParameter(int i) {
    qm2::tree_var_t par(qm2::makeMap());
    par["amount"] = int64_t(1000 + i);
    par["from"] = int32_t(18);
    par["check"] = false;
    return par;
}

void BM_BackOfficeEncodeRequest(benchmark::State& state) {
    std::vector<std::shared_ptr<vek::ClientQuery>> batch;
    for (size_t i = 0; i < kBatch; ++i)
        batch.push_back(std::make_shared<vek::ClientQuery>(1000, "vlt_credit", qm2::serialize(smallParameter(int(i))), 0));
    const base::BackOfficeCipherParams& cipher = base::defaultBackOfficeCipherParams();
    size_t bodySize = 0;
    for (auto _ : state) {
        const std::string body = vek::encodeRequest(vek::makeRequestTree(batch, "session-0123456789"), cipher);
        bodySize = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["body_bytes"] = double(bodySize);
}

void BM_BackOfficeDecodeReply(benchmark::State& state) {
    qm2::tree_var_t reply(qm2::makeMap());
    reply["sid"] = "session-0123456789";
    reply["time"] = int64_t(1700000000000);
    reply["dur"] = int64_t(3);
    qm2::tree_var_t results(qm2::makeVector());
    for (size_t i = 0; i < kBatch; ++i) {
        qm2::tree_var_t element(qm2::makeMap());
        qm2::tree_var_t ret(qm2::makeMap());
        ret["ret"] = smallParameter(int(i));
        element["data"] = qm2::serialize(ret);
        results.push_back(element);
    }
    qm2::tree_var_t info(qm2::makeMap());
    info["credit"] = int64_t(123456);
    info["status"] = int32_t(1);
    results.vector()[0]["info"] = info;
    reply["result"] = results;
    const base::BackOfficeCipherParams& cipher = base::defaultBackOfficeCipherParams();
    const std::string body = vek::encodeReply(reply, cipher);
    std::string work;
    for (auto _ : state) {
        work = body;
        const vek::DecodedReply decoded = vek::decodeReply(work, cipher);
        const vek::ReadReply read = vek::readReply(decoded.tree, kBatch);
        benchmark::DoNotOptimize(read.results.data());
    }
    state.counters["body_bytes"] = double(body.size());
}

using Clock = std::chrono::steady_clock;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
// Only keeps a broken exchange from running for ever.
constexpr int kFrameLimit = 600;

// Plays the main thread: its queue receives the tasks' hand-offs.
class MainThread {
public:
    MainThread() { engine::tasks::bindMainThread(_queue); }
    ~MainThread() {
        engine::tasks::unbindMainThread();
        engine::ThreadMessageQueue::Message message;
        while (_queue.get(message, 0)) {
        }
    }
    void drain() {
        engine::ThreadMessageQueue::PeekMessage message;
        while (_queue.peek(message, true)) {
        }
    }

private:
    engine::ThreadMessageQueue _queue;
};

// The body of a reply to `queries` queries whose results carry `replyBytes`
// of data between them, each a string value of its own (the encoding writes
// a value that repeats only once).
std::string replyBody(int queries, int replyBytes) {
    uint32_t seed = 12345;
    qm2::tree_var_t results(qm2::makeVector());
    for (int i = 0; i < queries; ++i) {
        std::string text(static_cast<size_t>(replyBytes / queries), ' ');
        for (char& c : text) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>('a' + (seed >> 16) % 26);
        }
        results.push_back(backoffice_test::resultWithData(qm2::tree_var_t(text)));
    }
    qm2::tree_var_t reply(qm2::makeMap());
    reply["sid"] = std::string();
    reply["result"] = results;
    return vek::encodeReply(reply, base::defaultBackOfficeCipherParams());
}

// The frames of one exchange: the first sends the batch, the others take
// the reply until every query has its result.
struct ExchangeFrames {
    bool complete = false;
    int frames = 0;
    double sendFrame = 0;     // seconds
    double largestReply = 0;  // seconds, the largest frame after the sending one
    double replyInAll = 0;    // seconds, the frames after the sending one
};

ExchangeFrames runExchange(vek::ClientMain& client, MainThread& mainThread, int queries) {
    ExchangeFrames out;
    int delivered = 0;
    // Held here until the frames are over: the queries' owners drop them
    // when they please, which is no part of taking the reply.
    std::vector<std::shared_ptr<vek::ClientQuery>> asked;
    for (int i = 0; i < queries; ++i)
        asked.push_back(
            client.query(0, "f", {}, [&delivered](const std::shared_ptr<vek::ClientQuery>&) { ++delivered; }));
    Clock::time_point frameStart = Clock::now();
    while (delivered < queries && out.frames < kFrameLimit) {
        std::this_thread::sleep_until(frameStart);
        frameStart += kFramePeriod;
        const Clock::time_point begin = Clock::now();
        mainThread.drain();
        client.update();
        const double spent = std::chrono::duration<double>(Clock::now() - begin).count();
        if (out.frames++ == 0) {
            out.sendFrame = spent;
        } else {
            out.largestReply = std::max(out.largestReply, spent);
            out.replyInAll += spent;
        }
    }
    out.complete = delivered == queries;
    return out;
}

void BM_BackOfficeReplyFrames(benchmark::State& state) {
    const int replyBytes = static_cast<int>(state.range(0));
    const int queries = static_cast<int>(state.range(1));
    MainThread mainThread;
    engine::HttpRequestTask::init();
    {
        backoffice_test::BackOfficeTestServer server;
        const std::string body = replyBody(queries, replyBytes);
        server.onRequest([&body](const qm2::tree_var_t&) {
            backoffice_test::BackOfficeTestServer::Answer answer;
            answer.rawBody = body;
            return answer;
        });
        vek::ClientMain::Settings settings;
        settings.urlTemplate = server.urlTemplate();
        settings.allowPlainHttp = true;  // the loopback server speaks plain http
        settings.replyBudgetUs = vek::ClientMain::kReplyBudgetUs;  // as the process's client
        auto client = std::make_shared<vek::ClientMain>(settings);
        // Not timed: the first transfer also loads the transfer library.
        runExchange(*client, mainThread, queries);
        double worstFrame = 0;
        double framesInAll = 0;
        double replyInAll = 0;
        double sendInAll = 0;
        for (auto _ : state) {
            const ExchangeFrames exchange = runExchange(*client, mainThread, queries);
            if (!exchange.complete) {
                state.SkipWithError("the results did not all arrive");
                break;
            }
            state.SetIterationTime(exchange.largestReply);
            worstFrame = std::max(worstFrame, exchange.largestReply);
            framesInAll += exchange.frames;
            replyInAll += exchange.replyInAll;
            sendInAll += exchange.sendFrame;
        }
        const double exchanges = std::max<double>(1, double(state.iterations()));
        state.counters["worst_frame_us"] = worstFrame * 1e6;
        state.counters["frames"] = framesInAll / exchanges;
        state.counters["reply_us"] = replyInAll / exchanges * 1e6;
        state.counters["send_frame_us"] = sendInAll / exchanges * 1e6;
        state.counters["body_bytes"] = double(body.size());
    }
    engine::HttpRequestTask::release();
}

}  // namespace

BENCHMARK(BM_BackOfficeEncodeRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackOfficeDecodeReply)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackOfficeReplyFrames)
    ->ArgNames({"bytes", "queries"})
    ->Args({1 << 10, 1})
    ->Args({100 << 10, 1})
    ->Args({1 << 20, 1})
    ->Args({4 << 20, 1})
    ->Args({100 << 10, 100})
    ->Args({1 << 20, 1024})
    ->Args({4 << 20, 4096})
    // Queries of 256 bytes: more results than one frame's budget takes.
    ->Args({4 << 20, 16384})
    ->Iterations(12)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
