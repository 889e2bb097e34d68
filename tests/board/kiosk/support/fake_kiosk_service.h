#pragma once
// A kiosk service in process: it keeps the queries the kiosk credit queues,
// reads them as the real service would (the parameter map, the data block
// deciphered with the key words and serial number it was chained from) and
// answers them with a "ret" map, or fails their exchange.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/kiosk/kiosk_query_sink.h"
#include "board/memory/x_memory.h"
#include "script/tree_var.h"

namespace kiosk_test {

// The plain record of a data block.
struct PlainBlock {
    uint16_t version = 0;
    uint8_t source = 0;
    int32_t in = 0, out = 0;
    uint16_t textLength = 0;
    int32_t sequence = 0;
    uint16_t padding = 0;
    std::string paddingBytes;
};

class FakeQuery : public board::KioskQuery {
public:
    bool busy() const override { return isBusy; }
    bool failed() const override { return hasFailed; }
    std::string failure() const override { return hasFailed ? "no connection to server" : ""; }
    std::string resultData() const override { return data; }

    std::string parameter;
    std::function<void()> onReply;
    bool isBusy = true;
    bool hasFailed = false;
    std::string data;
};

class FakeKioskService : public board::KioskQuerySink {
public:
    std::shared_ptr<board::KioskQuery> queue(std::string parameter, std::function<void()> onReply) override;

    // The parameter map of a query.
    static qm2::tree_var_t parameterOf(const FakeQuery& query);
    // Its data block deciphered with the key words and serial number given:
    // the bytes, and the record read from them.
    // A parameter map stands for its query wherever the query came another way.
    static std::string plainBytes(const qm2::tree_var_t& sent, const board::VltKey& key, int32_t serial,
                                  const std::vector<uint32_t>& constants);
    static PlainBlock plainBlock(const qm2::tree_var_t& sent, const board::VltKey& key, int32_t serial,
                                 const std::vector<uint32_t>& constants);
    static std::string plainBytes(const FakeQuery& query, const board::VltKey& key, int32_t serial,
                                  const std::vector<uint32_t>& constants) {
        return plainBytes(parameterOf(query), key, serial, constants);
    }
    static PlainBlock plainBlock(const FakeQuery& query, const board::VltKey& key, int32_t serial,
                                 const std::vector<uint32_t>& constants) {
        return plainBlock(parameterOf(query), key, serial, constants);
    }

    // The "ret" map echoing the query's fields with the result given.
    static qm2::tree_var_t echo(const qm2::tree_var_t& sent, int64_t result);
    static qm2::tree_var_t echo(const FakeQuery& query, int64_t result) { return echo(parameterOf(query), result); }
    // Ends the query's exchange with `ret` as the reply data ("ret" = ret)
    // and calls its reply function.
    static void answer(FakeQuery& query, const qm2::tree_var_t& ret);
    // Ends it with raw reply data.
    static void answerData(FakeQuery& query, std::string data);
    // Ends it without a result: the reply function is dropped uncalled.
    static void fail(FakeQuery& query);

    FakeQuery& last() { return *queries.back(); }

    std::vector<std::shared_ptr<FakeQuery>> queries;
};

}  // namespace kiosk_test
