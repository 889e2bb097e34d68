#pragma once
// The meters of one game: the number of games implemented (51), the four
// basic meters of game n (52) and any list of meters of game n, each with
// its own width (6F, and AF, the same message under another code).
#include <cstdint>
#include <tuple>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/command_classes.h"
#include "sas/messages/message_kinds.h"
#include "sas/messages/meter_polls.h"

namespace sas {

using sas_data_pool_51_t = sas_data_pool_R_code_t<0x51>;

// 51: "number_of_games" BCD 2, meter 1051 of the whole machine modulo 10000.
class sas_data_response_51_t final : public meter_fields_response_t {
public:
    sas_data_response_51_t();
};

// 52: the basic meters of one game.
class send_game_n_meters_52_t final : public sas_data_pool_t {
public:
    send_game_n_meters_52_t() : sas_data_pool_t(0x52, true, false) {}
    // "game_number" BCD 2.
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
};

class send_game_n_meters_response_52_t final : public sas_data_response_t {
public:
    send_game_n_meters_response_52_t() : sas_data_response_t(0x52, true, false) {}

    // "game_number" BCD 2, then "total_coin_in", "total_coin_out",
    // "total_jackpot" and "games_played", BCD 4 each.
    void serialize(data_serial_t& visitor) override;
    // Takes the game of its poll, then meters 0000, 0001, 0002 and 0005 of
    // that game; the first failure throws.
    void read_connector() override;
    void write_connector() override;

    uint16_t game_number = 0;
    uint64_t total_coin_in = 0;
    uint64_t total_coin_out = 0;
    uint64_t total_jackpot = 0;
    uint64_t games_played = 0;
};

// 6F / AF: at most 255 meter codes of one game; no count on the wire.
inline constexpr size_t max_extended_meters = 255;

class send_extended_meters_for_game_6F_t : public sas_data_pool_t {
public:
    send_extended_meters_for_game_6F_t() : send_extended_meters_for_game_6F_t(0x6F) {}
    // "game_number" BCD 2, then the list "game_meters" of "meter_id" u16.
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
    std::vector<unsigned short> meter_ids;

protected:
    explicit send_extended_meters_for_game_6F_t(uint8_t command) : sas_data_pool_t(command, true, true) {}
};

class send_extended_meters_for_game_AF_t final : public send_extended_meters_for_game_6F_t {
public:
    send_extended_meters_for_game_AF_t() : send_extended_meters_for_game_6F_t(0xAF) {}
};

// One answered meter: its code, its width in BCD bytes (0: the machine has
// no such meter, and no value follows) and its value.
using extended_meter_t = std::tuple<unsigned short, unsigned char, unsigned long>;

class send_extended_meters_for_game_response_6F_t : public sas_data_response_t {
public:
    send_extended_meters_for_game_response_6F_t() : send_extended_meters_for_game_response_6F_t(0x6F) {}

    // "game_number" BCD 2, then the list "game_meters" of "meter_code" u16,
    // "meter_size" u8 and "meter_value" BCD of that size.
    void serialize(data_serial_t& visitor) override;
    // One entry per code of its poll, in order; a meter the connector cannot
    // give (or no connector at all) is answered with width 0.
    void read_connector() override;
    // Stores every entry with its own width; the first failure throws.
    void write_connector() override;

    uint16_t game_number = 0;
    std::vector<extended_meter_t> meters;

protected:
    explicit send_extended_meters_for_game_response_6F_t(uint8_t command) : sas_data_response_t(command, true, true) {}
};

class send_extended_meters_for_game_response_AF_t final : public send_extended_meters_for_game_response_6F_t {
public:
    send_extended_meters_for_game_response_AF_t() : send_extended_meters_for_game_response_6F_t(0xAF) {}
};

std::vector<command_classes_t> game_meter_polls_classes();

}  // namespace sas
