/*
 * Turns value trees into padded, enciphered back-office messages and back again. An outgoing tree
 * is serialized, padded to whole 8-byte blocks and enciphered; an incoming message is deciphered
 * before its padding can be measured, because the pad count sits inside the enciphered last byte.
 * Requests travel as hex text and replies as raw bytes, each under its own constants. A reply that
 * cannot be used comes back with a fault and a detail, a request as an empty optional.
 */
#include "net/backoffice/backoffice_message.h"

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/block_decipher.h"
#include "script/crypto.h"
#include "script/tree_codec.h"

namespace vek {

namespace {

constexpr size_t kBlock = 8;
constexpr uint8_t kPadCountMask = 0x1C;  // bits 2-4 of the last byte
constexpr std::string_view kUndecodable = "the body does not decode as a reply: ";

enum class Direction { Encipher, Decipher };

// N is deduced from the array passed in, so the request and reply constants need not be equal in
// number.
template <size_t N>
void runCipher(std::span<uint8_t> blocks, const std::array<uint32_t, N>& constants,
               const base::BackOfficeCipherParams& params, Direction direction) {
    // A request is enciphered with K1 first, a reply deciphered from R8 down
    // to R1: both name their constants in enciphering order.
    const std::array<uint32_t, N> backwards = base::fromEncipheringOrder(constants);
    if (direction == Direction::Encipher)
        base::blockEncipher(blocks, backwards, params.chainA, params.chainB);
    else
        base::blockDecipher(blocks, backwards, params.chainA, params.chainB);
}

// The span points into the string's own buffer, so the ciphers change the string in place;
// resizing the string ends the span's validity.
std::span<uint8_t> bytesOf(std::string& text) {
    return {reinterpret_cast<uint8_t*>(text.data()), text.size()};
}

}  // namespace

uint8_t libraryPadByte() { return static_cast<uint8_t>(std::rand() & 0xFF); }

// At least one byte is added even to a length that already fits, so there is always a count to
// read back: 13 bytes get 3 more, 16 get 8.
void padMessage(std::string& bytes, const PadSource& pad) {
    size_t added = 0;
    do {
        bytes.push_back(static_cast<char>(pad()));
        ++added;
    } while (bytes.size() % kBlock != 0);
    uint8_t& last = reinterpret_cast<uint8_t&>(bytes.back());
    // The count is stored less one, so that 1 to 8 fits three bits; the other five keep the pad
    // source's value. With 3 bytes added and a last byte of 0xFF this gives 0xEB, from which
    // unpaddedLength reads 2 + 1.
    last = static_cast<uint8_t>((last & ~kPadCountMask) | ((added - 1) << 2));
}

std::optional<size_t> unpaddedLength(std::string_view bytes) {
    if (bytes.empty() || bytes.size() % kBlock != 0)
        return std::nullopt;
    const size_t padCount = ((static_cast<uint8_t>(bytes.back()) >> 2) & 7) + 1;
    // Padding that would leave no message is refused, so a returned length is at least 1.
    if (bytes.size() <= padCount)
        return std::nullopt;
    return bytes.size() - padCount;
}

void encipherRequest(std::span<uint8_t> blocks, const base::BackOfficeCipherParams& params) {
    runCipher(blocks, params.request, params, Direction::Encipher);
}

void decipherRequest(std::span<uint8_t> blocks, const base::BackOfficeCipherParams& params) {
    runCipher(blocks, params.request, params, Direction::Decipher);
}

void encipherReply(std::span<uint8_t> blocks, const base::BackOfficeCipherParams& params) {
    runCipher(blocks, params.reply, params, Direction::Encipher);
}

void decipherReply(std::span<uint8_t> blocks, const base::BackOfficeCipherParams& params) {
    runCipher(blocks, params.reply, params, Direction::Decipher);
}

std::string encodeRequest(const qm2::tree_var_t& request, const base::BackOfficeCipherParams& params,
                          const PadSource& pad) {
    std::string bytes = qm2::serialize(request);
    padMessage(bytes, pad);
    encipherRequest(bytesOf(bytes), params);
    return crypto::toHex(bytes);
}

// Deciphers in place: once the size checks pass, the caller's body is overwritten even if a fault
// follows, so the same buffer cannot be decoded twice.
DecodedReply decodeReply(std::span<uint8_t> body, const base::BackOfficeCipherParams& params) {
    DecodedReply out;
    const auto fail = [&out](ReplyFault fault, std::string detail) {
        out.fault = fault;
        out.detail = std::move(detail);
        // Drops whatever unserialize had built before it failed, so a fault never comes with half
        // a tree.
        out.tree = qm2::tree_var_t();
        return out;
    };
    if (body.empty())
        return fail(ReplyFault::Unusable, "an empty body");
    if (body.size() % kBlock != 0)
        return fail(ReplyFault::Unusable, std::to_string(body.size()) + " bytes, not whole 8-byte blocks");
    decipherReply(body, params);
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    const std::optional<size_t> length = unpaddedLength(text);
    if (!length)
        return fail(ReplyFault::Unusable, "padding longer than the body");
    // One tree, filling the message up to its padding: bytes after the tree
    // are no part of the reply (another message, or junk a proxy added).
    size_t end = 0;
    try {
        qm2::unserialize_state_t state;
        uint8_t tag = 0;
        qm2::unserialize(out.tree, state, text.substr(0, *length), end, tag);
    } catch (const std::exception& e) {
        return fail(ReplyFault::Undecodable, std::string(kUndecodable) + e.what());
    }
    // Bytes that are no reply (a wrong key, a page of another server) most
    // often decipher to a short value with the rest left over: that is a
    // body that does not decode, not a reply with bytes after it.
    if (!out.tree.isMap() && end != *length)
        return fail(ReplyFault::Undecodable, std::string(kUndecodable) + std::to_string(end) +
                                                 " bytes of one value that is not a map, then " +
                                                 std::to_string(*length - end) + " more");
    // Only a map can still have bytes left over here; other values were answered above.
    if (end != *length)
        return fail(ReplyFault::Trailing, std::to_string(*length - end) + " bytes after the reply's tree");
    if (!out.tree.isMap())
        return fail(ReplyFault::NotMap, "the reply's tree is not a map");
    return out;
}

DecodedReply decodeReply(std::string& body, const base::BackOfficeCipherParams& params) {
    return decodeReply(bytesOf(body), params);
}

// Works on the bytes fromHex returns, so unlike decodeReply it leaves the caller's body unchanged.
std::optional<qm2::tree_var_t> decodeRequest(std::string_view body, const base::BackOfficeCipherParams& params) {
    std::optional<std::string> bytes = crypto::fromHex(body);
    if (!bytes || bytes->empty() || bytes->size() % kBlock != 0)
        return std::nullopt;
    decipherRequest(bytesOf(*bytes), params);
    const std::optional<size_t> length = unpaddedLength(*bytes);
    if (!length)
        return std::nullopt;
    try {
        return qm2::unserialize(std::string_view(*bytes).substr(0, *length));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string encodeReply(const qm2::tree_var_t& reply, const base::BackOfficeCipherParams& params,
                        const PadSource& pad) {
    std::string bytes = qm2::serialize(reply);
    padMessage(bytes, pad);
    encipherReply(bytesOf(bytes), params);
    return bytes;
}

}  // namespace vek
