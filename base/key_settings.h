#pragma once
// The key material a deployment may set in its configuration, in place of
// today's built-in values, read here and nowhere else. Each setting is a text
// of hexadecimal words, as many and as wide as the key has: the words
// separated by blanks or commas, each with an optional "0x", or all their
// digits in one run (a key of four 32-bit words as 32 digits).
//
//   backoffice_cipher     16 words: request K1-K6, reply R1-R8, chain A, B
//   slot_file_key          5 words: XTEA key 1-4, the chaining constant
//   board_packet_key       4 words: the board packets' K1-K4
//   board_ram_key          4 words of 16 bits: the board RAM's key words
//   kiosk_cipher          32 words: the kiosk data blocks' half-rounds
//   sealed_file_key       12 words: trailer seed, chaining word, K1-K10
//   net_link_key           4 words: the terminal link's key
//   rfid_key               6 words of 8 bits: the RFID card key
//   remote_config_cipher  12 words: the remote configuration's K1-K10,
//                          chain A, B
//
// A setting that is absent keeps the built-in value; one that is present
// must be well formed. The values are secrets: no log line, error text or
// script ever sees them (oxy.getParameter answers nil for every path that
// reaches them). The services take them from VekParams::settings().
#include <string_view>

#include "base/params_settings.h"

namespace base {

class VekParams;

// Replaces the key material of `settings` with what the store's settings
// give. Throws std::runtime_error naming the setting (never its value) when
// one is not a text of the words its key needs:
// "setting <name>: <n> hexadecimal words of <bits> bits expected".
void applyKeySettings(VekParams& store, ParamsSettings& settings);

// True for the name of a key setting.
bool isKeySetting(std::string_view name);

}  // namespace base
