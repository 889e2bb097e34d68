#pragma once
// What travels between the terminal and the back-office server. A request is
// a value tree in the compact encoding, padded to whole 8-byte blocks,
// enciphered with three cycles of the round function and written as
// upper-case hexadecimal text; a reply is the same kind of padded tree,
// enciphered with four cycles and other round constants, sent as raw bytes.
//
// Padding: one or more pseudo-random bytes up to the next multiple of 8
// (a full block when the tree already ends on one); bits 2-4 of the last byte
// hold the pad count minus one.
//
// Both ciphers chain their blocks from the same two start words, restarted for
// every message. The server side (decodeRequest, encodeReply) is here too, for
// the tests and tools that play the server.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/params_settings.h"
#include "script/tree_var.h"

namespace vek {

// Supplies the pad bytes; the C library generator unless a test gives its own.
using PadSource = std::function<uint8_t()>;
uint8_t libraryPadByte();

// Pads the bytes to whole blocks (see above).
void padMessage(std::string& bytes, const PadSource& pad);
// The length without its padding, or nothing when the bytes are empty, not
// whole blocks, or not longer than the pad count their last byte announces.
std::optional<size_t> unpaddedLength(std::string_view bytes);

// The request cipher, in place on whole blocks.
void encipherRequest(std::span<uint8_t> blocks, const base::BackOfficeCipherParams& params);
void decipherRequest(std::span<uint8_t> blocks, const base::BackOfficeCipherParams& params);
// The reply cipher, in place on whole blocks.
void encipherReply(std::span<uint8_t> blocks, const base::BackOfficeCipherParams& params);
void decipherReply(std::span<uint8_t> blocks, const base::BackOfficeCipherParams& params);

// Tree to request body: encode, pad, encipher, upper-case hexadecimal.
std::string encodeRequest(const qm2::tree_var_t& request, const base::BackOfficeCipherParams& params,
                          const PadSource& pad = libraryPadByte);

// Why a reply body could not be read.
enum class ReplyFault {
    None,
    Unusable,    // empty, not whole blocks, or its padding is impossible
    Undecodable, // deciphered bytes that are not a tree in the compact encoding, or a
                 // value that is not a map with more bytes after it (no reply at all)
    NotMap,      // a tree whose root is not a map
    Trailing,    // one map, then more bytes before the padding: not one message
};

struct DecodedReply {
    ReplyFault fault = ReplyFault::None;
    std::string detail;  // what was wrong, for the log, for every fault
    qm2::tree_var_t tree;  // the root map when fault is None
};

// Reply body to tree: decipher (in place), unpad, decode. Never throws for
// what the body holds.
DecodedReply decodeReply(std::span<uint8_t> body, const base::BackOfficeCipherParams& params);
DecodedReply decodeReply(std::string& body, const base::BackOfficeCipherParams& params);

// The server's halves: request body to tree (nothing for a body that is not
// hexadecimal whole blocks, or whose tree does not decode) and tree to reply body.
std::optional<qm2::tree_var_t> decodeRequest(std::string_view body, const base::BackOfficeCipherParams& params);
std::string encodeReply(const qm2::tree_var_t& reply, const base::BackOfficeCipherParams& params,
                        const PadSource& pad = libraryPadByte);

}  // namespace vek
