#pragma once
// Reads a decoded reply tree into plain values before the client applies any
// of it, so that a tree of the wrong shape is found out without leaving half
// of a reply applied. The result elements are read in batch order; one that
// carries an error is read as that error alone, and a malformed element ends
// the reading there, the elements read before it staying usable.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/params_settings.h"
#include "net/backoffice/backoffice_message.h"
#include "net/backoffice/client_main.h"
#include "script/tree_var.h"

namespace vek {

struct ReplyError {
    int32_t code = 0;
    std::string text;
};

struct ReplyInfo {
    std::optional<int64_t> credit, insurance, bank, jackpotWin;
    std::optional<uint32_t> status;
    std::optional<int32_t> jackpotIdx;

    void applyTo(ClientMain::Info& info) const;
};

struct ReadResult {
    std::optional<ReplyError> error;  // when set, nothing else of the element was read
    std::string data;
    std::optional<ReplyInfo> info;
};

struct ReadReply {
    // False when the root's own fields could not be read; nothing else holds then.
    bool headerRead = false;
    // What made the reading stop early (the root's fields, or a malformed element).
    std::string problem;
    std::string sid;
    int64_t time = 0;
    int64_t dur = 0;
    // The batch's error, when "result" is empty or missing.
    std::optional<ReplyError> batchError;
    // At most `batchSize` elements; fewer when the reply ends early or breaks
    // off in a malformed element.
    std::vector<ReadResult> results;
};

ReadReply readReply(const qm2::tree_var_t& root, size_t batchSize);

// A reply body taken all the way to plain values: unpacked and decoded
// (decodeReply, in place), then read (readReply). Nothing of it depends on
// the client's state, so it may run on any thread.
struct ParsedReply {
    ReplyFault fault = ReplyFault::None;
    std::string detail;  // the decoder's message, for Undecodable
    ReadReply read;      // when fault is None
};

ParsedReply parseReply(std::span<uint8_t> body, const base::BackOfficeCipherParams& params, size_t batchSize);

}  // namespace vek
