/*
 * Stands in for the real connector and turns what a message handler asks of it into entries of the
 * calls list inherited from recording_connector_t, in the order they arrive. The overloads that
 * take a message pass through note, which logs the operation and returns the same message, so a
 * read can set its mark in the same statement. The mark is the message's own code as a number,
 * except for 54, which gets a version text. The four signature operations carry no message and log
 * themselves directly. A test keeps one recorder, runs a handler and compares calls and the marked
 * field.
 */
#pragma once
// A connector that records what the handlers of the AFT, ticketing and game
// identity answers ask of it: "read 72", "write 75", "exchange 4C" (the
// operation and the long-poll code of the message handed over), and the
// bare values of the ROM signature operations. A read also leaves a mark in
// the message, so a test sees that the connector filled the message it was
// given.
#include <cstdint>
#include <cstdio>
#include <string>

#include "sas/messages/aft_polls.h"
#include "sas/messages/game_identity_polls.h"
#include "sas/messages/ticket_polls.h"
#include "tests/sas/messages/message_probe.h"

namespace sas_test {

// Declaring read and write here would hide the base overloads of the same names, such as those for
// 08 and 1B, from a call made on this type. The two using declarations keep them visible.
class identity_transfer_recorder_t : public recording_connector_t {
public:
    using recording_connector_t::read;
    using recording_connector_t::write;

    // The mark lies in the nested identity, as it does for 53. The values differ, 0x1F here and
    // 0x53 there, so a test can tell which of the two overloads ran.
    void read(sas::game_id_info_1F_t& m) override { note("read", m).identity.max_bet = 0x1F; }
    void write(sas::game_id_info_1F_t& m) override { note("write", m); }
    void read(sas::cash_out_ticket_info_3D_t& m) override { note("read", m).ticket_amount = 0x3D; }
    void write(sas::cash_out_ticket_info_3D_t& m) override { note("write", m); }
    // An exchange is logged but leaves no mark, so a test of 4C or 4D has the calls entry as its
    // evidence.
    void exchange(sas::set_secure_validation_response_4C_t& m) override { note("exchange", m); }
    void exchange(sas::send_enhanced_validation_response_4D_t& m) override { note("exchange", m); }
    void read(sas::send_game_n_configuration_response_53_t& m) override { note("read", m).identity.max_bet = 0x53; }
    void write(sas::send_game_n_configuration_response_53_t& m) override { note("write", m); }
    void read(sas::sas_version_serial_response_54_t& m) override { note("read", m).sas_version = "602"; }
    void write(sas::sas_version_serial_response_54_t& m) override { note("write", m); }
    void read(sas::enabled_games_response_56_t& m) override { note("read", m).number_of_games = 0x56; }
    void write(sas::enabled_games_response_56_t& m) override { note("write", m); }
    void read(sas::pending_cashout_info_response_57_t& m) override { note("read", m).cashout_type = 0x57; }
    void write(sas::pending_cashout_info_response_57_t& m) override { note("write", m); }
    void read(sas::receive_validation_number_response_58_t& m) override { note("read", m).status = 0x58; }
    void write(sas::receive_validation_number_response_58_t& m) override { note("write", m); }
    void read(sas::send_authentication_info_response_6E_t& m) override { note("read", m).status = 0x6E; }
    void write(sas::send_authentication_info_response_6E_t& m) override { note("write", m); }
    void read(sas::ticket_validation_data_response_70_t& m) override { note("read", m).ticket_status = 0x70; }
    void write(sas::ticket_validation_data_response_70_t& m) override { note("write", m); }
    void read(sas::redeem_ticket_response_71_t& m) override { note("read", m).machine_status = 0x71; }
    void write(sas::redeem_ticket_response_71_t& m) override { note("write", m); }
    void read(sas::aft_transfer_inter_response_72_t& m) override { note("read", m).transfer_status = 0x72; }
    void write(sas::aft_transfer_inter_response_72_t& m) override { note("write", m); }
    void read(sas::aft_register_machine_response_73_t& m) override { note("read", m).reg_status = 0x73; }
    void write(sas::aft_register_machine_response_73_t& m) override { note("write", m); }
    void read(sas::aft_lock_response_74_t& m) override { note("read", m).lock_status = 0x74; }
    void write(sas::aft_lock_response_74_t& m) override { note("write", m); }
    void write(sas::aft_set_receipt_data_75_t& m) override { note("write", m); }
    void read(sas::aft_set_ticket_data_response_76_t& m) override { note("read", m).data_element = {0x76}; }
    void write(sas::aft_set_ticket_data_response_76_t& m) override { note("write", m); }
    void read(sas::aft_set_extended_validation_status_response_7B_t& m) override {
        note("read", m).status_bits = 0x7B;
    }
    void write(sas::aft_set_extended_validation_status_response_7B_t& m) override { note("write", m); }
    void read(sas::aft_set_extended_ticket_data_response_7C_t& m) override {
        note("read", m).ticket_data_status_flag = 0x7C;
    }
    void write(sas::aft_set_extended_ticket_data_response_7C_t& m) override { note("write", m); }
    void read(sas::set_ticket_data_long_response_7D_t& m) override { note("read", m).ticket_data_status_flag = 0x7D; }
    void write(sas::set_ticket_data_long_response_7D_t& m) override { note("write", m); }
    // The seed and the signature are fixed and differ, so a mix-up of the two shows. The write
    // side logs in decimal: a seed of 0xABCD handed back appears as "write_signature_seed 43981",
    // and a signature of 0x1234 as "write_signature 4660".
    uint16_t read_signature_seed() override {
        calls.push_back("read_signature_seed");
        return 0xABCD;
    }
    void write_signature_seed(uint16_t seed) override { calls.push_back("write_signature_seed " + std::to_string(seed)); }
    uint16_t read_signature() override {
        calls.push_back("read_signature");
        return 0x1234;
    }
    void write_signature(uint16_t signature) override {
        calls.push_back("write_signature " + std::to_string(signature));
    }

private:
    // Takes the code from the message object and not from the overload that was called, so a
    // message built with another command shows up in the log. It returns the reference it was
    // given, not a copy; the marks set on the result depend on that.
    template <class M>
    M& note(const char* operation, M& message) {
        // Room for two hex digits and the closing zero, with one to spare. The padding keeps small
        // codes at two digits, so 8 would be logged as "08".
        char code[4];
        std::snprintf(code, sizeof code, "%02X", unsigned(message.command));
        calls.push_back(std::string(operation) + " " + code);
        return message;
    }
};

}  // namespace sas_test
