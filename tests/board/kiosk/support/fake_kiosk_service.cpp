/*
 * Stands in for the remote end of a kiosk transfer. Queued queries stay busy until a test answers
 * or fails them, so the test decides when each exchange ends. For inspection, the parameter string
 * is unserialized to a map, its data block deciphered, and the plain bytes read field by field in
 * a fixed order.
 */
#include "tests/board/kiosk/support/fake_kiosk_service.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/block_decipher.h"
#include "board/kiosk/kiosk_data_block.h"
#include "script/tree_codec.h"

namespace kiosk_test {
namespace {

// Moves `at` forward only after a full read; copying the bytes avoids unaligned access.
template <typename T>
T take(const std::string& bytes, size_t& at) {
    if (at + sizeof(T) > bytes.size())
        throw std::out_of_range("data block too short");
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    at += sizeof(T);
    return value;
}

}  // namespace

// The caller and `queries` share the query, so a test can finish it later through last().
std::shared_ptr<board::KioskQuery> FakeKioskService::queue(std::string parameter, std::function<void()> onReply) {
    auto query = std::make_shared<FakeQuery>();
    query->parameter = std::move(parameter);
    query->onReply = std::move(onReply);
    queries.push_back(query);
    return query;
}

qm2::tree_var_t FakeKioskService::parameterOf(const FakeQuery& query) { return qm2::unserialize(query.parameter); }

std::string FakeKioskService::plainBytes(const qm2::tree_var_t& sent, const board::VltKey& key, int32_t serial,
                                         const std::vector<uint32_t>& constants) {
    std::string bytes = sent["data"].asString();
    // Deciphers in place, on a local copy of the string.
    base::blockDecipher({reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()}, constants,
                        board::kioskChainA(key), board::kioskChainB(key, serial));
    return bytes;
}

PlainBlock FakeKioskService::plainBlock(const qm2::tree_var_t& sent, const board::VltKey& key, int32_t serial,
                                        const std::vector<uint32_t>& constants) {
    const std::string bytes = plainBytes(sent, key, serial, constants);
    PlainBlock plain;
    size_t at = 0;
    plain.version = take<uint16_t>(bytes, at);
    plain.source = take<uint8_t>(bytes, at);
    plain.in = take<int32_t>(bytes, at);
    plain.out = take<int32_t>(bytes, at);
    plain.textLength = take<uint16_t>(bytes, at);
    // A text length beyond the block makes the next take throw.
    at += plain.textLength;
    plain.sequence = take<int32_t>(bytes, at);
    plain.padding = take<uint16_t>(bytes, at);
    // Takes all that remains rather than `padding` bytes, so a wrong count shows up.
    plain.paddingBytes = bytes.substr(at);
    return plain;
}

qm2::tree_var_t FakeKioskService::echo(const qm2::tree_var_t& sent, int64_t result) {
    qm2::tree_var_t ret(qm2::makeMap());
    ret["result"] = qm2::tree_var_t(result);
    // Absent fields stay absent in the echo.
    for (const char* key : {"inCredit", "outCredit", "check", "from"})
        if (const qm2::tree_var_t* value = sent.find(std::string(key)))
            ret[std::string(key)] = *value;
    return ret;
}

void FakeKioskService::answer(FakeQuery& query, const qm2::tree_var_t& ret) {
    qm2::tree_var_t reply(qm2::makeMap());
    reply["ret"] = ret;
    answerData(query, qm2::serialize(reply));
}

void FakeKioskService::answerData(FakeQuery& query, std::string data) {
    query.isBusy = false;
    query.data = std::move(data);
    // The query is already finished when the callback runs, and emptying onReply first means a
    // second answer cannot call it again.
    if (auto onReply = std::exchange(query.onReply, nullptr))
        onReply();
}

void FakeKioskService::fail(FakeQuery& query) {
    query.isBusy = false;
    query.hasFailed = true;
    query.onReply = nullptr;
}

}  // namespace kiosk_test
