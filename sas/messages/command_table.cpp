/*
 * Builds the table of known long polls, indexed by command code, and hands out one shared
 * instance. The static rows go in first with type, description and frame lengths. Then the class
 * pairs of the message families add their factories, and a sample poll and answer made by those
 * factories replace the row's lengths with measured ones. A pair whose sample cannot be written
 * still keeps its factories. The first call of get_command_table does all of this, and later calls
 * return the same constant table.
 */
#include "sas/messages/command_table.h"

#include <limits>
#include <stdexcept>

#include "sas/codec/data_connector.h"
#include "sas/codec/denomination_table.h"
#include "sas/codec/exception_table.h"
#include "sas/messages/aft_polls.h"
#include "sas/messages/bill_config_08.h"
#include "sas/messages/bill_meter_polls.h"
#include "sas/messages/bonus_tournament_polls.h"
#include "sas/messages/command_classes.h"
#include "sas/messages/date_time_polls.h"
#include "sas/messages/feature_polls.h"
#include "sas/messages/game_identity_polls.h"
#include "sas/messages/game_meter_polls.h"
#include "sas/messages/machine_control_polls.h"
#include "sas/messages/meter_polls.h"
#include "sas/messages/multi_denom_polls.h"
#include "sas/messages/progressive_polls.h"
#include "sas/messages/real_time_events.h"
#include "sas/messages/ticket_polls.h"

namespace sas {

namespace {

// One known long poll: its type, its description, and the frame lengths of
// its poll and answer (0: variable). Where the classes of a code are built,
// the lengths are measured from them instead.
struct command_row_t {
    // Also the index of the entry in the finished table, so the order of the rows has no effect,
    // and a second row with the same code would overwrite the first.
    uint8_t code;
    poll_type_t type;
    // Counts the whole frame. A read poll is 2, address and command without CRC; a poll without
    // data that carries a CRC is 4. Poll 08 is 1 + 1 + 5 + 2 = 9.
    uint8_t poll_length;
    // A 1 stands for a bare acknowledgement byte. The answer to 0F is 28: address, command, six
    // meters of four bytes and two CRC bytes.
    uint8_t response_length;
    const char* description;
};

// The lengths written here last only for codes without classes; for the others measure()
// overwrites them, even with 0. The type and the description come from nowhere else.
constexpr command_row_t command_rows[] = {
    {0x01, poll_type_set, 4, 1, "7-4 Shutdown (lock out play)"},
    {0x02, poll_type_set, 4, 1, "7-4 Startup (enable play)"},
    {0x03, poll_type_set, 4, 1, "7-4 Sound off (all sounds disabled)"},
    {0x04, poll_type_set, 4, 1, "7-4 Sound on (all sounds enabled)"},
    {0x05, poll_type_set, 4, 1, "7-4 Reel spin or game play sounds disabled"},
    {0x06, poll_type_set, 4, 1, "7-4 Enable bill acceptor"},
    {0x07, poll_type_set, 4, 1, "7-4 Disable bill acceptor"},
    {0x08, poll_type_set, 9, 1, "7-5 Configure bill denominations"},
    {0x09, poll_type_game, 7, 1, "7-6 Enable/disable game n"},
    {0x0A, poll_type_set, 4, 1, "7-4 Enter maintenance mode"},
    {0x0B, poll_type_set, 4, 1, "7-4 Exit maintenance mode"},
    {0x0E, poll_type_set, 5, 1, "12-1 Enable/disable real time event reporting"},
    {0x0F, poll_type_read, 2, 28, "7-1 Send meters 10 through 15"},
    {0x10, poll_type_read, 2, 8, "7-1 Send total cancelled credits meter"},
    {0x11, poll_type_read, 2, 8, "7-1 Send total coin in meter"},
    {0x12, poll_type_read, 2, 8, "7-1 Send total coin out meter"},
    {0x13, poll_type_read, 2, 8, "7-1 Send total drop meter"},
    {0x14, poll_type_read, 2, 8, "7-1 Send total jackpot meter"},
    {0x15, poll_type_read, 2, 8, "7-1 Send games played meter"},
    {0x16, poll_type_read, 2, 8, "7-1 Send games won meter"},
    {0x17, poll_type_read, 2, 8, "7-1 Send games lost meter"},
    {0x18, poll_type_read, 2, 8, "7-11 Send games since last power up and games since last slot door closure meters"},
    {0x19, poll_type_read, 2, 24, "7-1 Send meters 11 through 15"},
    {0x1A, poll_type_read, 2, 8, "7-1 Send current credits"},
    {0x1B, poll_type_read, 2, 24, "7-12 Send handpay information"},
    {0x1C, poll_type_read, 2, 36, "7-1 Send meters"},
    {0x1E, poll_type_read, 2, 28, "7-1 Send total bill meters (# of bills)"},
    {0x1F, poll_type_read, 2, 24, "7-14 Send gaming machine ID & information"},
    {0x20, poll_type_read, 2, 8, "7-1 Send total dollar value of bills meter"},
    {0x21, poll_type_set, 6, 6, "6-1 ROM signature verification"},
    {0x2A, poll_type_read, 2, 8, "7-1 Send true coin in"},
    {0x2B, poll_type_read, 2, 8, "7-1 Send true coin out"},
    {0x2C, poll_type_read, 2, 8, "7-1 Send current hopper level"},
    {0x2D, poll_type_game, 6, 10, "7-7 Send total hand paid cancelled credits"},
    {0x2E, poll_type_set, 6, 1, "13-5 Delay game"},
    {0x2F, poll_type_game, 0, 0, "7-3 Send selected meters for game n"},
    {0x31, poll_type_read, 2, 8, "7-1 Send $1.00 bills in meter"},
    {0x32, poll_type_read, 2, 8, "7-1 Send $2.00 bills in meter"},
    {0x33, poll_type_read, 2, 8, "7-1 Send $5.00 bills in meter"},
    {0x34, poll_type_read, 2, 8, "7-1 Send $10.00 bills in meter"},
    {0x35, poll_type_read, 2, 8, "7-1 Send $20.00 bills in meter"},
    {0x36, poll_type_read, 2, 8, "7-1 Send $50.00 bills in meter."},
    {0x37, poll_type_read, 2, 8, "7-1 Send $100.00 bills in meter"},
    {0x38, poll_type_read, 2, 8, "7-1 Send $500.00 bills in meter"},
    {0x39, poll_type_read, 2, 8, "7-1 Send $1,000.00 bills in meter"},
    {0x3A, poll_type_read, 2, 8, "7-1 Send $200.00 bills in meter"},
    {0x3B, poll_type_read, 2, 8, "7-1 Send $25.00 bills in meter"},
    {0x3C, poll_type_read, 2, 8, "7-1 Send $2,000.00 bills in meter"},
    {0x3D, poll_type_read, 2, 13, "15-10 Send cash out ticket information"},
    {0x3E, poll_type_read, 2, 8, "7-1 Send $2,500.00 bills in meter."},
    {0x3F, poll_type_read, 2, 8, "7-1 Send $5,000.00 bills in meter"},
    {0x40, poll_type_read, 2, 8, "7-1 Send $10,000.00 bills in meter"},
    {0x41, poll_type_read, 2, 8, "7-1 Send $20,000.00 bills in meter"},
    {0x42, poll_type_read, 2, 8, "7-1 Send $25,000.00 bills in meter"},
    {0x43, poll_type_read, 2, 8, "7-1 Send $50,000.00 bills in meter"},
    {0x44, poll_type_read, 2, 8, "7-1 Send $100,000.00 bills in meter"},
    {0x45, poll_type_read, 2, 8, "7-1 Send $250.00 bills in meter"},
    {0x46, poll_type_read, 2, 8, "7-1 Send credit amount of all bills accepted"},
    {0x47, poll_type_read, 2, 8, "7-1 Send coin amount accepted from an external coin acceptor"},
    {0x48, poll_type_read, 2, 10, "7-15 Send last accepted bill information"},
    {0x49, poll_type_read, 2, 8, "7-1 Send number of bills currently in the stacker"},
    {0x4A, poll_type_read, 2, 8, "7-1 Send total credit amount of all bills currently in the stacker"},
    {0x4C, poll_type_set, 10, 10, "15-10 Set secure enhanced validation ID  See Section 15.6"},
    {0x4D, poll_type_set, 5, 35, "15-15 Send enhanced validation information See Section 15.10"},
    {0x4F, poll_type_read, 2, 0, "7-21 Send current hopper status"},
    {0x50, poll_type_set, 5, 14, "15-23 Send validation meters"},
    {0x51, poll_type_read, 2, 6, "7-8 Send total number of games implemented"},
    {0x52, poll_type_game, 6, 22, "7-8 Send game n meters"},
    {0x53, poll_type_game, 6, 26, "7-9 Send game n configuration"},
    {0x54, poll_type_read, 2, 0, "7-19 Send SAS version ID and gaming machine serial number"},
    {0x55, poll_type_read, 2, 6, "7-10 Send selected game number"},
    {0x56, poll_type_read, 2, 0, "7-11 Send enabled game numbers"},
    {0x57, poll_type_read, 2, 10, "15-11 Send pending cashout information"},
    {0x58, poll_type_set, 13, 5, "15-12 Receive validation number"},
    {0x6E, poll_type_set, 0, 0, "17-1 Send authentication info  See Section 17.1"},
    {0x6F, poll_type_game, 0, 0, "7-23 Send extended meters for game n"},
    {0x70, poll_type_read, 2, 0, "15-17 Send ticket validation data"},
    {0x71, poll_type_set, 0, 0, "15-18 Redeem ticket  See Section 15.12"},
    {0x72, poll_type_set, 0, 0, "8-8 AFT transfer funds  See Section 8.3"},
    {0x73, poll_type_set, 0, 0, "8-2 AFT register gaming machine  See Section 8.1"},
    {0x74, poll_type_set, 8, 0, "8-5 AFT game lock and status request  See Section 8.2"},
    {0x75, poll_type_broadcast, 0, 1, "8-24 Set AFT receipt data  See Section 8.11"},
    {0x76, poll_type_set, 0, 0, "8-29 Set custom AFT ticket data  See Section 8.12"},
    {0x7B, poll_type_broadcast, 0, 0, "15-3 Extended validation status  See Section 15.2"},
    {0x7C, poll_type_broadcast, 0, 5, "15-7 Set extended ticket data  See Section 15.3"},
    {0x7D, poll_type_broadcast, 0, 5, "15-8 Set ticket data  See Section 15.4"},
    {0x7E, poll_type_read, 2, 11, "7-21 Send current date and time"},
    {0x7F, poll_type_broadcast, 11, 1, "7-21 Receive date and time  N/A"},
    {0x80, poll_type_broadcast, 11, 1, "10-1 Receive progressive amount  N/A"},
    {0x83, poll_type_game, 6, 10, "10-4 Send cumulative progressive wins"},
    {0x84, poll_type_read, 2, 11, "10-2 Send progressive win amount"},
    {0x85, poll_type_read, 2, 11, "10-3 Send SAS progressive win amount"},
    {0x86, poll_type_broadcast, 0, 1, "10-1 Receive multiple progressive levels  N/A"},
    {0x87, poll_type_read, 2, 0, "10-4 Send multiple SAS progressive win amounts"},
    {0x8A, poll_type_set, 9, 1, "13-2 Initiate a legacy bonus pay"},
    {0x8B, poll_type_set, 15, 1, "13-3 Initiate multiplied jackpot mode (obsolete)"},
    {0x8C, poll_type_game, 13, 1, "11-1 Enter/exit tournament mode"},
    {0x8E, poll_type_read, 2, 10, "7-16 Send card information"},
    {0x8F, poll_type_read, 2, 13, "7-17 Send physical reel stop information"},
    {0x90, poll_type_read, 2, 14, "13-4 Send legacy bonus win amount"},
    {0x94, poll_type_set, 4, 5, "7-14 Remote handpay reset"},
    {0x95, poll_type_game, 6, 10, "11-1 Send tournament games played"},
    {0x96, poll_type_game, 6, 10, "11-1 Send tournament games won"},
    {0x97, poll_type_game, 6, 10, "11-1 Send tournament credits wagered"},
    {0x98, poll_type_game, 6, 10, "11-1 Send tournament credits won"},
    {0x99, poll_type_game, 6, 22, "11-1 Send meters 95 through 98"},
    {0x9A, poll_type_game, 6, 18, "13-5 Send legacy bonus meters"},
    {0xA0, poll_type_game, 6, 12, "7-18 Send enabled features"},
    {0xA4, poll_type_game, 6, 8, "7-20 Send cash out limit"},
    {0xA8, poll_type_set, 5, 5, "14-1 Enable jackpot handpay reset method"},
    {0xAA, poll_type_set, 5, 1, "7-23 Enable/disable game auto rebet"},
    {0xAF, poll_type_game, 0, 0, "7-23 Send extended meters for game n (alternate)"},
    {0xB0, poll_type_set, 0, 0, "16-1 Multi-denom preamble  See Section 16.1"},
    {0xB1, poll_type_read, 2, 5, "16-6 Send current player denomination"},
    {0xB2, poll_type_read, 2, 0, "16-6 Send enabled player denominations"},
    {0xB3, poll_type_read, 2, 0, "7-25 Send token denomination"},
    {0xB4, poll_type_game, 8, 0, "7-28 Send wager category information  See Section 7.24"},
    {0xB5, poll_type_game, 6, 0, "7-25 Send extended game n information  See Section 7.23"},
    {0xFF, poll_type_set, 2, 0, "12-1 Event response to long poll  See Section 12.5"},
};

// The classes built so far; the other known codes keep empty factories.
void append(std::vector<command_classes_t>& built, std::vector<command_classes_t> family) {
    // The family is taken by value, so its elements can be moved out without touching anything the
    // caller holds. Inside the loop the variable hides the classes() template.
    for (command_classes_t& classes : family)
        built.push_back(std::move(classes));
}

std::vector<command_classes_t> built_classes() {
    // These pairs are listed directly; the families below bring their own lists. The code in
    // parentheses chooses the table slot, so it has to be the code that both classes are built
    // for.
    std::vector<command_classes_t> built = {
        classes<config_bill_den_08_t, config_bill_den_response_08_t>(0x08),
        classes<sas_data_pool_0F_t, sas_data_response_0F_t>(0x0F),
        classes<sas_data_pool_10_t, sas_data_response_10_t>(0x10),
        classes<sas_data_pool_11_t, sas_data_response_11_t>(0x11),
        classes<sas_data_pool_12_t, sas_data_response_12_t>(0x12),
        classes<sas_data_pool_13_t, sas_data_response_13_t>(0x13),
        classes<sas_data_pool_14_t, sas_data_response_14_t>(0x14),
        classes<sas_data_pool_15_t, sas_data_response_15_t>(0x15),
        classes<sas_data_pool_16_t, sas_data_response_16_t>(0x16),
        classes<sas_data_pool_17_t, sas_data_response_17_t>(0x17),
        classes<sas_data_pool_18_t, sas_data_response_18_t>(0x18),
        classes<sas_data_pool_19_t, sas_data_response_19_t>(0x19),
        classes<sas_data_pool_1A_t, sas_data_response_1A_t>(0x1A),
        classes<sas_data_pool_1B_t, handpay_info_1B_t>(0x1B),
        classes<sas_data_pool_1C_t, sas_data_response_1C_t>(0x1C),
        classes<sas_data_pool_1E_t, sas_data_response_1E_t>(0x1E),
        classes<sas_data_pool_20_t, sas_data_response_20_t>(0x20),
        classes<sas_data_pool_2A_t, sas_data_response_2A_t>(0x2A),
        classes<sas_data_pool_2B_t, sas_data_response_2B_t>(0x2B),
        classes<sas_data_pool_2C_t, sas_data_response_2C_t>(0x2C),
        classes<total_hand_paid_cancelled_credits_2D_t, total_hand_paid_cancelled_credits_response_2D_t>(0x2D),
        classes<delay_game_2E_t, delay_game_response_2E_t>(0x2E),
        classes<meters_for_game_2F_t, meters_for_game_response_2F_t>(0x2F),
    };
    // Order matters only if a code turns up twice: the table is filled from front to back, so the
    // later pair replaces the factories and the lengths of the earlier one.
    append(built, machine_control_polls_classes());
    append(built, bill_meter_polls_classes());
    append(built, game_meter_polls_classes());
    append(built, real_time_events_classes());
    append(built, date_time_polls_classes());
    append(built, progressive_polls_classes());
    append(built, bonus_tournament_polls_classes());
    append(built, feature_polls_classes());
    append(built, multi_denom_polls_classes());
    append(built, aft_polls_classes());
    append(built, ticket_polls_classes());
    append(built, game_identity_polls_classes());
    return built;
}

// Narrows a frame size to the table's one-byte length. The check comes before the cast because 256
// would wrap to 0, which means variable, and 260 would pass as a believable 4. The exception ends
// the measuring of that one code, as build_command_table catches it.
uint8_t frame_length(size_t count) {
    if (count > std::numeric_limits<uint8_t>::max())
        throw std::overflow_error("positive overflow");
    return uint8_t(count);
}

// The frame length of a class without a length byte, from a sample with its
// starting values; an answer sample answers a sample poll of its code. A
// sample that cannot be written leaves its length at 0 and stops the
// measuring there (the poll's length stays when only the answer fails).
void measure(command_info_t& entry) {
    // Both are cleared before anything can throw, so a failed measurement cannot leave the row's
    // number looking like a measured one.
    entry.poll_length = 0;
    entry.response_length = 0;
    // The sample comes from the same factory that the table hands out, so the measured length
    // follows any change to the class's serialize without an edit to the rows.
    const std::shared_ptr<sas_data_t> poll = entry.poll_factory(default_connector);
    // With a length byte the size depends on the content, so one sample would prove nothing and
    // the 0 stays. The sample is still needed below, as the answer's query.
    if (!poll->has_length) {
        std::vector<uint8_t> frame;
        poll->pack(frame);
        entry.poll_length = frame_length(frame.size());
    }
    const std::shared_ptr<sas_data_t> response = entry.response_factory(default_connector);
    // The poll's length is already stored at this point. Code 74 ends here with 8 for its poll,
    // which has no length byte, and 0 for its answer, which has one.
    if (response->has_length)
        return;
    // The query must be set before pack, while the answer is being prepared. The poll is held by
    // this function and was created before the answer, so it outlives it. If the answer is not a
    // sas_data_response_t the cast gives null and the step is skipped.
    if (auto* answer = dynamic_cast<sas_data_response_t*>(response.get()))
        answer->query = dynamic_cast<sas_data_pool_t*>(poll.get());
    std::vector<uint8_t> frame;
    response->pack(frame);
    entry.response_length = frame_length(frame.size());
}

// Two passes in a fixed order: the rows write their lengths first, then the classes replace them.
// The other way round, the rows would overwrite what was measured.
command_table_t build_command_table() {
    // Value-initialised, so codes that neither pass touches keep the defaults of command_info_t.
    command_table_t table{};
    for (const command_row_t& row : command_rows) {
        command_info_t& entry = table[row.code];
        // The command, type and description are set only in this pass. A new class pair therefore
        // needs a row as well, or its entry has factories but no description.
        entry.command = row.code;
        entry.poll_type = row.type;
        entry.poll_length = row.poll_length;
        entry.response_length = row.response_length;
        entry.description = row.description;
    }
    // Taken by non-const reference so that the factories can be moved into the table; the
    // temporary vector lives until the loop ends.
    for (command_classes_t& built : built_classes()) {
        command_info_t& entry = table[built.code];
        // The factories go in before measuring, because measure() calls them through the entry and
        // because they have to remain if it throws.
        entry.poll_factory = std::move(built.poll);
        entry.response_factory = std::move(built.response);
        // One try for each code: a sample that cannot be written costs only its own lengths, and
        // the loop goes on with the next pair. The entry then reads as variable length.
        try {
            measure(entry);
        } catch (...) {
        }
    }
    return table;
}

}  // namespace

// The reference stays valid until the static is destroyed at program exit, and the table is const,
// so callers can keep it and read it from several threads. Nothing that runs during the build,
// such as a message constructor or serialize, may call this function, since re-entering the
// initialisation of a static is undefined behaviour.
const command_table_t& get_command_table() {
    // A function-local static: built exactly once, and callers that come
    // during the build wait for it to finish.
    static const command_table_t table = [] {
        // If anything in this lambda throws, the static counts as not initialised, and the next
        // caller runs the whole build again.
        command_table_t built = build_command_table();
        // Called for their effect only, here and on the next line: both have run once by the time
        // the first caller gets the command table.
        get_exception_table();
        get_denomination_table();
        return built;
    }();
    return table;
}

}  // namespace sas
