/*
 * Translates between the transfer structs and the serialized maps exchanged with the kiosk
 * service. Encoding leaves out zero amounts, an unset check and an unset key; decoding keeps the
 * struct's default for an absent optional field and throws when "ret" or "result" is missing.
 * Comparing a reply with what was sent is left to the caller.
 */
#include "board/kiosk/kiosk_messages.h"

#include <stdexcept>

#include "net/backoffice/query_values.h"
#include "script/tree_codec.h"
#include "script/tree_var.h"

namespace board {
namespace {

using qm2::tree_var_t;

// The pointer leads into the map and holds only as long as the map does.
const tree_var_t* find(const qm2::TreeVarMap& map, const char* key) {
    const auto found = map.find(std::string(key));
    return found == map.end() ? nullptr : &found->second;
}

const tree_var_t& required(const qm2::TreeVarMap& map, const char* key) {
    if (const tree_var_t* value = find(map, key))
        return *value;
    throw std::logic_error(std::string("key ") + key + " not found");
}

// Higher bits are dropped: 257 reads as 1, and -1 as 255.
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
        // Key words 1, 2, 3, 4 give x_k1 0x00010002 and x_k2 0x00030004; 64-bit values keep a half
        // above 0x7FFFFFFF positive.
        map["x_k1"] = tree_var_t(static_cast<int64_t>(transfer.key >> 32));
        map["x_k2"] = tree_var_t(static_cast<int64_t>(transfer.key & 0xFFFFFFFF));
        if (transfer.serial != 0)
            map["x_sn"] = tree_var_t(transfer.serial);
    }
    return qm2::serialize(map);
}

KioskReply decodeKioskReply(std::string_view data) {
    const tree_var_t root = qm2::unserialize(data);
    // `ret` refers into `root`, which has to stay alive until the last field is read.
    const qm2::TreeVarMap& ret = *vek::asMap(required(*vek::asMap(root), "ret"));
    KioskReply reply;
    if (const tree_var_t* in = find(ret, "inCredit"))
        reply.in = vek::asUnsigned32(*in);
    if (const tree_var_t* out = find(ret, "outCredit"))
        reply.out = vek::asUnsigned32(*out);
    if (const tree_var_t* check = find(ret, "check"))
        reply.check = check->asBool();
    if (const tree_var_t* from = find(ret, "from"))
        reply.source = lowByte(*from);
    reply.result = lowByte(required(ret, "result"));
    return reply;
}

}  // namespace board
