/*
 * Packs a slot's data into an enciphered file and unpacks it again. The slot's word serves twice:
 * it goes into the cipher's chaining, and its complement follows the data as a check. decode
 * therefore needs the same word and parameters that encode was given.
 */
#include "board/memory/slot_file.h"

#include <stdexcept>

#include "base/block_decipher.h"
#include "base/xtea.h"
#include "board/memory/memory_layout.h"

namespace board::slot_file {
namespace {

std::span<uint8_t> bytesOf(std::string& text) {
    return {reinterpret_cast<uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string encode(std::string_view data, uint32_t word, const base::SlotFileParams& params) {
    if (data.size() > 0xFFFF)
        throw std::invalid_argument("slot file: data too long");
    const size_t plain = 2 + data.size() + 4;
    // Rounded up to whole 8-byte blocks: 5 data bytes make 2 + 5 + 4 = 11, so the file has 16, the
    // last five zero. Empty data still makes one block.
    std::string file((plain + 7) / 8 * 8, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(file.data());
    layout::put<uint16_t>(bytes, 0, static_cast<uint16_t>(data.size()));
    std::copy(data.begin(), data.end(), file.begin() + 2);
    layout::put<uint32_t>(bytes, 2 + data.size(), ~word);
    base::blockEncipher(bytesOf(file), base::xteaConstants(params.key, base::kXteaFullCycles), word,
                        params.chainConstant);
    return file;
}

std::optional<std::string> decode(std::string_view file, uint32_t word, const base::SlotFileParams& params) {
    if (file.empty() || file.size() % 8 != 0)
        return std::nullopt;
    std::string plain(file);
    base::blockDecipher(bytesOf(plain), base::xteaConstants(params.key, base::kXteaFullCycles), word,
                        params.chainConstant);
    const auto* bytes = reinterpret_cast<const uint8_t*>(plain.data());
    const size_t length = layout::get<uint16_t>(bytes, 0);
    // The length is tested first, which keeps the read of the check word inside the buffer: a
    // 16-byte file can hold at most 10 data bytes.
    if (length + 6 > plain.size() || layout::get<uint32_t>(bytes, 2 + length) != ~word)
        return std::nullopt;
    return plain.substr(2, length);
}

std::string fileName(uint16_t slot, const base::SlotFileParams& params) {
    return std::to_string(slot) + params.suffix;
}

}  // namespace board::slot_file
