#pragma once
// Real-time events: in real-time event reporting the machine answers with
// the event response FF, which carries an exception code and the record of
// that event's data. Eight events have records here; the code read from a
// frame chooses the record's class.
#include <cstdint>
#include <memory>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/command_classes.h"
#include "sas/messages/message_kinds.h"

namespace sas {

// The data of one event, after its exception code.
class event_data_response_FF_XX_t {
public:
    virtual void serialize(data_serial_t& visitor) = 0;
    virtual ~event_data_response_FF_XX_t() = default;

    const uint8_t except_code;

protected:
    explicit event_data_response_FF_XX_t(uint8_t except_code) : except_code(except_code) {}
};

// 4F: bill accepted.
class event_response_FF_4F_t final : public event_data_response_FF_XX_t {
public:
    event_response_FF_4F_t() : event_data_response_FF_XX_t(0x4F) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t country_code = 0;
    uint8_t denomination_code = 0;
    uint32_t number_of_accepted_bills = 0;
};

// 7C: a legacy bonus pay awarded or a multiplied jackpot.
class event_response_FF_7C_t final : public event_data_response_FF_XX_t {
public:
    event_response_FF_7C_t() : event_data_response_FF_XX_t(0x7C) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t multiplier = 0;
    uint32_t multiplied_win = 0;
    uint8_t tax_status = 0;
    uint32_t bonus = 0;
};

// 7E: game started.
class event_response_FF_7E_t final : public event_data_response_FF_XX_t {
public:
    event_response_FF_7E_t() : event_data_response_FF_XX_t(0x7E) {}
    void serialize(data_serial_t& visitor) override;

    uint16_t credits_wagered = 0;
    uint32_t total_coin_in_meter = 0;
    uint8_t wager_type = 0;
    uint8_t progressive_group = 0;
};

// 7F: game ended.
class event_response_FF_7F_t final : public event_data_response_FF_XX_t {
public:
    event_response_FF_7F_t() : event_data_response_FF_XX_t(0x7F) {}
    void serialize(data_serial_t& visitor) override;

    uint32_t game_win = 0;
};

// 88: a reel stopped.
class event_response_FF_88_t final : public event_data_response_FF_XX_t {
public:
    event_response_FF_88_t() : event_data_response_FF_XX_t(0x88) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t reel_number = 0;
    uint8_t physical_stop = 0;
};

// 8A: a game recall entry displayed.
class event_response_FF_8A_t final : public event_data_response_FF_XX_t {
public:
    event_response_FF_8A_t() : event_data_response_FF_XX_t(0x8A) {}
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
    uint16_t recall_index = 0;
};

// 8B: a card held or not held.
class event_response_FF_8B_t final : public event_data_response_FF_XX_t {
public:
    event_response_FF_8B_t() : event_data_response_FF_XX_t(0x8B) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t card = 0;
};

// 8C: a game selected.
class event_response_FF_8C_t final : public event_data_response_FF_XX_t {
public:
    event_response_FF_8C_t() : event_data_response_FF_XX_t(0x8C) {}
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
};

// The event response: "except_code" u8, then the record's fields; no length
// byte. No connector operation serves events.
class event_response_FF_t final : public sas_data_response_t {
public:
    event_response_FF_t() : sas_data_response_t(0xFF, true, false) {}

    // Writing without a record throws "no event data"; reading a code
    // without a record class throws "undef event exception code" and keeps
    // the record held before.
    void serialize(data_serial_t& visitor) override;

    std::shared_ptr<event_data_response_FF_XX_t> event_data;  // "event_data"
};

// A new record of the class of an exception code; null for a code without
// one.
std::shared_ptr<event_data_response_FF_XX_t> make_event_data(uint8_t except_code);

std::vector<command_classes_t> real_time_events_classes();

}  // namespace sas
