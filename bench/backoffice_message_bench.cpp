// One back-office exchange's message work for a batch of ten queries, each
// with a small parameter: the request built, encoded, padded, enciphered and
// written as hexadecimal; and the reply (ten results with data, one with an
// info block) deciphered, unpadded, decoded and read into plain values.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "net/backoffice/backoffice_message.h"
#include "net/backoffice/reply_reader.h"
#include "net/backoffice/request_tree.h"
#include "script/tree_codec.h"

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

}  // namespace

BENCHMARK(BM_BackOfficeEncodeRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackOfficeDecodeReply)->Unit(benchmark::kMicrosecond);
