/*
 * Turns the bytes of a reply into plain values. parseReply decodes the body and, if that reports
 * no fault, readReply walks the tree with the help of readResult, readInfo and readError. These
 * helpers throw on a value of the wrong type, and readReply turns the exception into its problem
 * text, so the caller learns how far the reading got. Client data is touched only later, by
 * ReplyInfo::applyTo.
 */
#include "net/backoffice/reply_reader.h"

#include "net/backoffice/query_values.h"

namespace vek {

namespace {

const qm2::tree_var_t kNull;

// The result refers either into the map or to kNull, so the map must outlive its use.
const qm2::tree_var_t& field(const qm2::tree_var_t& map, const char* key) {
    const qm2::tree_var_t* value = map.find(std::string(key));
    return value ? *value : kNull;
}

// A missing key reads as null, which converts to neither: "type cast".
ReplyError readError(const qm2::tree_var_t& map) {
    asMap(map);
    return {field(map, "id").asInteger(), field(map, "text").asString()};
}

ReplyInfo readInfo(const qm2::tree_var_t& map) {
    asMap(map);
    ReplyInfo info;
    // An absent key leaves its slot empty, which later makes applyTo keep the client's previous
    // value; a key that is present but does not convert throws and spoils the whole element.
    const auto take = [&map](const char* name, auto& slot, auto convert) {
        if (const qm2::tree_var_t* value = map.find(std::string(name)))
            slot = convert(*value);
    };
    const auto wide = [](const qm2::tree_var_t& v) { return v.asInteger64(); };
    take("credit", info.credit, wide);
    take("insurance", info.insurance, wide);
    take("bank", info.bank, wide);
    take("status", info.status, asUnsigned32);
    take("jackpot_win", info.jackpotWin, wide);
    take("jackpot_idx", info.jackpotIdx, [](const qm2::tree_var_t& v) { return static_cast<int32_t>(v.asInteger64()); });
    return info;
}

ReadResult readResult(const qm2::tree_var_t& element) {
    asMap(element);
    ReadResult result;
    // The key's presence decides, not its value: a null "error" still goes to readError, which
    // throws, and the element counts as malformed.
    if (const qm2::tree_var_t* error = element.find(std::string("error"))) {
        result.error = readError(*error);
        return result;
    }
    if (const qm2::tree_var_t* data = element.find(std::string("data")))
        result.data = data->asString();
    if (const qm2::tree_var_t* info = element.find(std::string("info")))
        result.info = readInfo(*info);
    return result;
}

}  // namespace

// Each test asks whether the field was sent, not whether it is nonzero, so a credit of 0
// overwrites the old amount.
void ReplyInfo::applyTo(ClientMain::Info& target) const {
    if (credit)
        target.credit = *credit;
    if (insurance)
        target.insurance = *insurance;
    if (bank)
        target.bank = *bank;
    if (status)
        target.status = *status;
    if (jackpotWin)
        target.jackpotWin = *jackpotWin;
    if (jackpotIdx)
        target.jackpotIdx = *jackpotIdx;
}

ReadReply readReply(const qm2::tree_var_t& root, size_t batchSize) {
    ReadReply reply;
    const qm2::tree_var_t* list = nullptr;
    try {
        asMap(root);
        if (const qm2::tree_var_t* sid = root.find(std::string("sid")))
            reply.sid = sid->asString();
        if (const qm2::tree_var_t* time = root.find(std::string("time")))
            reply.time = time->asInteger64();
        if (const qm2::tree_var_t* dur = root.find(std::string("dur")))
            reply.dur = dur->asInteger64();
        list = root.find(std::string("result"));
        if (list && !list->isVector())
            throw qm2::tree_var_cast_error("type is not vector");
        // Without results the reply must explain itself. If "error" is missing too, kNull fails
        // the map check in readError, and the reply ends as a problem with headerRead false.
        if (!list || list->vector().empty()) {
            const qm2::tree_var_t* error = root.find(std::string("error"));
            reply.batchError = readError(error ? *error : kNull);
        }
    } catch (const std::exception& e) {
        reply.problem = e.what();
        return reply;
    }
    reply.headerRead = true;
    if (reply.batchError)
        return reply;
    // The list cannot be null here, since a missing one has either set batchError or thrown.
    const qm2::TreeVarVector& elements = list->vector();
    for (size_t i = 0; i < batchSize; ++i) {
        // With three queries and two elements, both elements are kept and the problem is set at i
        // = 2; elements beyond batchSize are ignored.
        if (i >= elements.size()) {
            reply.problem = "fewer results than queries";
            break;
        }
        try {
            reply.results.push_back(readResult(elements[i]));
        } catch (const std::exception& e) {
            reply.problem = e.what();
            break;
        }
    }
    return reply;
}

ParsedReply parseReply(std::span<uint8_t> body, const base::BackOfficeCipherParams& params, size_t batchSize) {
    ParsedReply parsed;
    DecodedReply decoded = decodeReply(body, params);
    parsed.fault = decoded.fault;
    parsed.detail = std::move(decoded.detail);
    // After a fault, read keeps its defaults, with headerRead false and no results.
    if (parsed.fault == ReplyFault::None)
        parsed.read = readReply(decoded.tree, batchSize);
    return parsed;
}

}  // namespace vek
