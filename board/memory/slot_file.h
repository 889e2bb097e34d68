#pragma once
// The enciphered file of one game-data slot: the data length (uint16), the
// data, the complement of the slot's word (uint32), zero bytes up to a
// multiple of 8, all enciphered with XTEA (32 cycles) in PCBC mode under the
// file key, chained from (slot word, chaining constant).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/params_settings.h"

namespace board::slot_file {

// The file's bytes for `data` (at most 65,535 bytes) under `word`.
std::string encode(std::string_view data, uint32_t word, const base::SlotFileParams& params);

// The data of a file written under `word`; nothing when the file is empty,
// not a multiple of 8 bytes, its length field claims more than it holds, or
// its check word does not match.
std::optional<std::string> decode(std::string_view file, uint32_t word, const base::SlotFileParams& params);

// The file name of a slot: its number in decimal and the suffix.
std::string fileName(uint16_t slot, const base::SlotFileParams& params);

}  // namespace board::slot_file
