#include "board/kiosk/kiosk_messages.h"

#include <stdexcept>

#include "net/backoffice/query_values.h"
#include "script/tree_codec.h"
#include "script/tree_var.h"

namespace board {
namespace {

using qm2::tree_var_t;
using Kind = tree_var_t::Kind;

const tree_var_t* find(const qm2::TreeVarMap& map, const char* key) {
    const auto found = map.find(std::string(key));
    return found == map.end() ? nullptr : &found->second;
}

const tree_var_t& required(const qm2::TreeVarMap& map, const char* key) {
    if (const tree_var_t* value = find(map, key))
        return *value;
    throw std::logic_error(std::string("key ") + key + " not found");
}

// The service's amounts are unsigned 32-bit: a wider or fractional number is
// no amount, while a 32-bit integer is taken as its bit pattern.
uint32_t asUnsigned32(const tree_var_t& value) {
    switch (value.kind()) {
        case Kind::Boolean: return value.asBool() ? 1 : 0;
        case Kind::Integer32: return static_cast<uint32_t>(std::get<int32_t>(value.storage()));
        case Kind::Integer64: {
            const int64_t v = std::get<int64_t>(value.storage());
            if (v < 0 || v > int64_t(UINT32_MAX))
                throw qm2::tree_var_cast_error("numeric cast");
            return static_cast<uint32_t>(v);
        }
        case Kind::Double: {
            const double v = std::get<double>(value.storage());
            if (!(v >= 0 && v <= double(UINT32_MAX)) || static_cast<double>(static_cast<uint32_t>(v)) != v)
                throw qm2::tree_var_cast_error("numeric cast");
            return static_cast<uint32_t>(v);
        }
        default: throw qm2::tree_var_cast_error("type cast");
    }
}

uint8_t lowByte(const tree_var_t& value) { return static_cast<uint8_t>(value.asInteger() & 0xFF); }

}  // namespace

std::string encodeKioskParameter(const KioskTransfer& transfer) {
    tree_var_t map(qm2::makeMap());
    if (transfer.check)
        map["check"] = tree_var_t(true);
    map["data"] = tree_var_t(transfer.data);
    map["from"] = tree_var_t(int32_t(transfer.source));
    if (transfer.in != 0)
        map["inCredit"] = tree_var_t(transfer.in);
    if (transfer.out != 0)
        map["outCredit"] = tree_var_t(transfer.out);
    if (transfer.key != 0) {
        map["x_k1"] = tree_var_t(static_cast<int64_t>(transfer.key >> 32));
        map["x_k2"] = tree_var_t(static_cast<int64_t>(transfer.key & 0xFFFFFFFF));
        if (transfer.serial != 0)
            map["x_sn"] = tree_var_t(transfer.serial);
    }
    return qm2::serialize(map);
}

KioskReply decodeKioskReply(std::string_view data) {
    const tree_var_t root = qm2::unserialize(data);
    const qm2::TreeVarMap& ret = *vek::asMap(required(*vek::asMap(root), "ret"));
    KioskReply reply;
    if (const tree_var_t* in = find(ret, "inCredit"))
        reply.in = asUnsigned32(*in);
    if (const tree_var_t* out = find(ret, "outCredit"))
        reply.out = asUnsigned32(*out);
    if (const tree_var_t* check = find(ret, "check"))
        reply.check = check->asBool();
    if (const tree_var_t* from = find(ret, "from"))
        reply.source = lowByte(*from);
    reply.result = lowByte(required(ret, "result"));
    return reply;
}

}  // namespace board
