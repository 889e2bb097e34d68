#pragma once
// The machine control long polls: the nine orders without data (01-07, 0A,
// 0B: play, sound, bill acceptor, maintenance mode), one game on or off (09)
// and real-time event reporting on or off (0E). Each is answered with the
// one-byte acknowledgement, whose write_connector hands the order to the
// machine. The bill denominations poll 08 has its own pair of files.
#include <cstdint>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/command_classes.h"

namespace sas {

// An order without data: address, code, CRC.
class sas_data_pool_enable_t : public sas_data_pool_t {
public:
    explicit sas_data_pool_enable_t(uint8_t command) : sas_data_pool_t(command, true, false) {}
};

template <uint8_t Code>
class sas_data_pool_enable_code_t final : public sas_data_pool_enable_t {
public:
    sas_data_pool_enable_code_t() : sas_data_pool_enable_t(Code) {}
};

using sas_data_pool_enable_shutdown_01_t = sas_data_pool_enable_code_t<0x01>;
using sas_data_pool_enable_startup_02_t = sas_data_pool_enable_code_t<0x02>;
using sas_data_pool_enable_sound_off_03_t = sas_data_pool_enable_code_t<0x03>;
using sas_data_pool_enable_sound_on_04_t = sas_data_pool_enable_code_t<0x04>;
using sas_data_pool_enable_game_sound_off_05_t = sas_data_pool_enable_code_t<0x05>;
using sas_data_pool_enable_bill_on_06_t = sas_data_pool_enable_code_t<0x06>;
using sas_data_pool_enable_bill_off_07_t = sas_data_pool_enable_code_t<0x07>;
using sas_data_pool_enable_maintenance_enter_0A_t = sas_data_pool_enable_code_t<0x0A>;
using sas_data_pool_enable_maintenance_exit_0B_t = sas_data_pool_enable_code_t<0x0B>;

// The acknowledgement of an order without data: the order is its own code,
// so it needs no poll; there is nothing to read from the machine.
class sas_data_pool_enable_response_XX_t : public sas_data_responce_ack_nack_t {
public:
    using sas_data_responce_ack_nack_t::sas_data_responce_ack_nack_t;
    void read_connector() override {}
};

template <uint8_t Code>
class sas_data_pool_enable_response_code_t final : public sas_data_pool_enable_response_XX_t {
public:
    sas_data_pool_enable_response_code_t() : sas_data_pool_enable_response_XX_t(Code) {}
};

using sas_data_pool_enable_response_01_t = sas_data_pool_enable_response_code_t<0x01>;
using sas_data_pool_enable_response_02_t = sas_data_pool_enable_response_code_t<0x02>;
using sas_data_pool_enable_response_03_t = sas_data_pool_enable_response_code_t<0x03>;
using sas_data_pool_enable_response_04_t = sas_data_pool_enable_response_code_t<0x04>;
using sas_data_pool_enable_response_05_t = sas_data_pool_enable_response_code_t<0x05>;
using sas_data_pool_enable_response_06_t = sas_data_pool_enable_response_code_t<0x06>;
using sas_data_pool_enable_response_07_t = sas_data_pool_enable_response_code_t<0x07>;
using sas_data_pool_enable_response_0A_t = sas_data_pool_enable_response_code_t<0x0A>;
using sas_data_pool_enable_response_0B_t = sas_data_pool_enable_response_code_t<0x0B>;

// 09: enable (non-zero) or disable (0) one game.
class enable_game_09_t final : public sas_data_pool_t {
public:
    enable_game_09_t() : sas_data_pool_t(0x09, true, false) {}
    // "game_number" BCD 2, "enable" u8.
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
    uint8_t enable = 0;
};

class enable_game_response_09_t final : public sas_data_responce_ack_nack_t {
public:
    enable_game_response_09_t() : sas_data_responce_ack_nack_t(0x09) {}
    // The poll's game and whether to enable it ("query = null" before
    // "data = null").
    void write_connector() override;
};

// 0E: real-time event reporting on (non-zero) or off (0).
class enable_real_time_events_0E_t final : public sas_data_pool_t {
public:
    enable_real_time_events_0E_t() : sas_data_pool_t(0x0E, true, false) {}
    // "f_enable" u8.
    void serialize(data_serial_t& visitor) override;

    uint8_t f_enable = 0;
};

class enable_real_time_events_response_0E_t final : public sas_data_responce_ack_nack_t {
public:
    enable_real_time_events_response_0E_t() : sas_data_responce_ack_nack_t(0x0E) {}
    // Orders 0E01 (on) or 0E00 (off) from the poll's flag.
    void write_connector() override;
};

std::vector<command_classes_t> machine_control_polls_classes();

}  // namespace sas
