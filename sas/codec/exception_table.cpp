/*
 * Expands a compact, hand-written list of exception codes into an array indexed directly by code,
 * so a lookup is a single step without a search. The build step copies each listed row to the slot
 * its code names and leaves the other slots at their defaults. The getter runs that step on its
 * first call and hands out the same constant array from then on. A caller can take a received code
 * to its slot, use defined() to tell a real row from a gap, and turn the slot's type into text
 * with the name function.
 */
#include "sas/codec/exception_table.h"

namespace sas {

namespace {

// Constant form of a row: it holds a pointer where exception_info_t holds a std::string, so the
// list can be constexpr. The braces below fill the fields by position, so reordering them means
// changing each row.
struct exception_row_t {
    // Also the slot number in the finished array, which has 156 slots (0x9C). A row above 9B needs
    // exception_table_size raised first, because the build indexes without a range check.
    uint8_t code;
    exception_type_t type;
    // Must not be empty for a row of type N: defined() tells such a row from a gap by its text
    // alone, as with codes 00 and 1F.
    const char* desc;
};

using enum exception_type_t;

// The defined rows in ascending code order.
constexpr exception_row_t defined_exceptions[] = {
    {0x00, N, "2-1, 12-6 No activity"},
    {0x11, Q, "Slot door was opened"},
    {0x12, Q, "Slot door was closed"},
    {0x13, Q, "Drop door was opened"},
    {0x14, Q, "Drop door was closed"},
    {0x15, Q, "Card cage was opened"},
    {0x16, Q, "Card cage was closed"},
    {0x17, Q, "AC power was applied to gaming machine"},
    {0x18, Q, "AC power was lost from gaming machine"},
    {0x19, Q, "Cashbox door was opened"},
    {0x1A, Q, "Cashbox door was closed"},
    {0x1B, Q, "Cashbox was removed"},
    {0x1C, Q, "Cashbox was installed"},
    {0x1D, Q, "Belly door was opened"},
    {0x1E, Q, "Belly door was closed"},
    {0x1F, N, "12-6,13-1 No activity and waiting for player input (obsolete)"},
    {0x20, Q, "General tilt (Use this tilt when other exception tilt codes do not apply or when the tilt condition cannot be determined.)"},
    {0x21, Q, "Coin in tilt"},
    {0x22, Q, "Coin out tilt"},
    {0x23, Q, "Hopper empty detected"},
    {0x24, Q, "Extra coin paid"},
    {0x25, Q, "Diverter malfunction (controls coins to drop or hopper)"},
    {0x27, Q, "Cashbox full detected"},
    {0x28, Q, "Bill jam"},
    {0x29, Q, "Bill acceptor hardware failure"},
    {0x2A, Q, "Reverse bill detected"},
    {0x2B, Q, "Bill rejected"},
    {0x2C, Q, "Counterfeit bill detected"},
    {0x2D, Q, "Reverse coin in detected"},
    {0x2E, Q, "Cashbox near full detected"},
    {0x31, Q, "CMOS RAM error (data recovered from EEPROM)"},
    {0x32, Q, "CMOS RAM error (no data recovered from EEPROM)"},
    {0x33, Q, "CMOS RAM error (bad device)"},
    {0x34, Q, "EEPROM error (data error)"},
    {0x35, Q, "EEPROM error (bad device)"},
    {0x36, Q, "EPROM error (different checksum – version changed)"},
    {0x37, Q, "EPROM error (bad checksum compare)"},
    {0x38, Q, "Partitioned EPROM error (checksum – version changed)"},
    {0x39, Q, "Partitioned EPROM error (bad checksum compare)"},
    {0x3A, Q, "Memory error reset (operator used self test switch)"},
    {0x3B, Q, "Low backup battery detected"},
    {0x3C, Q, "Operator changed options (This is sent whenever the operator changes configuration options. This includes, but is not limited to, denomination, gaming machine address, or any option that affects the response to long polls 1F, 53, 54, 56, A0, B2, B3, B4, or B5.)"},
    {0x3D, Q_P, "15-1 A cash out ticket has been printed"},
    {0x3E, Q_P, "15-1 A handpay has been validated"},
    {0x3F, P, "15-1 Validation ID not configured"},
    {0x40, Q, "Reel Tilt (Which reel is not specified.)"},
    {0x41, Q, "Reel 1 tilt"},
    {0x42, Q, "Reel 2 tilt"},
    {0x43, Q, "Reel 3 tilt"},
    {0x44, Q, "Reel 4 tilt"},
    {0x45, Q, "Reel 5 tilt"},
    {0x46, Q, "Reel mechanism disconnected"},
    {0x47, Q, "7-15 $1.00 bill accepted (non-RTE only)"},
    {0x48, Q, "7-15 $5.00 bill accepted (non-RTE only)"},
    {0x49, Q, "7-15 $10.00 bill accepted (non-RTE only)"},
    {0x4A, Q, "7-15 $20.00 bill accepted (non-RTE only)"},
    {0x4B, Q, "7-15 $50.00 bill accepted (non-RTE only)"},
    {0x4C, Q, "7-15 $100.00 bill accepted (non-RTE only)"},
    {0x4D, Q, "7-15 $2.00 bill accepted (non-RTE only)"},
    {0x4E, Q, "7-15 $500.00 bill accepted (non-RTE only)"},
    {0x4F, Q, "7-15, 12-2 Bill accepted (In non-RTE mode, use this exception for all bills without a specific exception. In RTE mode, use for all bill denominations.)"},
    {0x50, Q, "7-15 $200.00 bill accepted (non-RTE only)"},
    {0x51, Q_P, "7-13 Handpay is pending (Progressive, non-progressive or cancelled credits)"},
    {0x52, Q_P, "7-13 Handpay was reset (Jackpot reset switch activated)"},
    {0x53, Q, "10-2 No progressive information has been received for 5 seconds"},
    {0x54, Q, "10-2 Progressive win (cashout device/credit paid)"},
    {0x55, Q_P, "Player has cancelled the handpay request"},
    {0x56, P, "10-3 SAS progressive level hit"},
    {0x57, P, "15-11 System validation request"},
    {0x60, Q, "Printer communication error"},
    {0x61, Q, "Printer paper out error"},
    {0x66, Q, "8-22 Cash out button pressed"},
    {0x67, P, "15-17 Ticket has been inserted"},
    {0x68, P, "15-18 Ticket transfer complete"},
    {0x69, P, "8-8 AFT transfer complete"},
    {0x6A, P, "8-21 AFT request for host cashout"},
    {0x6B, P, "8-21 AFT request for host to cash out win"},
    {0x6C, P, "8-2 AFT request to register"},
    {0x6D, P, "8-2 AFT registration acknowledged"},
    {0x6E, Q, "8-2 AFT registration cancelled"},
    {0x6F, P, "8-5 Game locked"},
    {0x70, P, "2-1 Exception buffer overflow"},
    {0x71, Q, "Change lamp on"},
    {0x72, Q, "Change lamp off"},
    {0x74, Q, "Printer paper low"},
    {0x75, Q, "Printer power off"},
    {0x76, Q, "Printer power on"},
    {0x77, Q, "Replace printer ribbon"},
    {0x78, Q, "Printer carriage jammed"},
    {0x79, Q, "Coin in lockout malfunction (coin accepted while coin mech disabled)"},
    {0x7A, Q, "Gaming machine soft (lifetime-to-date) meters reset to zero"},
    {0x7B, Q, "Bill validator (period) totals have been reset by an attendant/operator"},
    {0x7C, Q, "12-2, 13-4 A legacy bonus pay awarded and/or a multiplied jackpot occurred"},
    {0x7E, Q, "12-3 Game has started"},
    {0x7F, Q, "12-4 Game has ended"},
    {0x80, Q, "Hopper full detected"},
    {0x81, Q, "Hopper level low detected"},
    {0x82, Q, "Display meters or attendant menu has been entered"},
    {0x83, Q, "Display meters or attendant menu has been exited"},
    {0x84, Q, "Self test or operator menu has been entered"},
    {0x85, Q, "Self test or operator menu has been exited"},
    {0x86, Q, "Gaming machine is out of service (by attendant)"},
    {0x87, Q, "Player has requested draw cards (only send when in RTE mode)"},
    {0x88, Q, "12-5 ReelN has stopped (only send when in RTE mode)"},
    {0x89, Q, "Coin/credit wagered (only send when in RTE mode, and only send if the configured max bet is 10 or less)"},
    {0x8A, Q, "12-5 Game recall entry has been displayed"},
    {0x8B, Q, "12-5 Card held/not held (only send when in RTE mode)"},
    {0x8C, Q, "12-6 Game selected"},
    {0x8E, Q, "17-1 Component list changed"},
    {0x8F, P, "17-6 Authentication complete"},
    {0x98, Q, "Power off card cage access"},
    {0x99, Q, "Power off slot door access"},
    {0x9A, Q, "Power off cashbox door access"},
    {0x9B, Q, "Power off drop door access"},
};

// Starts from value-initialized slots, with code 0, type N and an empty text, and overwrites those
// that the list names. Code 26 is not listed, so slot 26 keeps the defaults: defined() gives false
// there and its code field reads 0, not 26.
exception_table_t build_exception_table() {
    exception_table_t table{};
    // The order of the list does not affect the result, since each row picks its own slot. If a
    // code were listed twice, the later row would silently replace the earlier one.
    for (const exception_row_t& row : defined_exceptions)
        table[row.code] = exception_info_t{row.code, row.type, row.desc};
    return table;
}

}  // namespace

const exception_table_t& get_exception_table() {
    // Should building the texts throw, for example for lack of memory, the static stays
    // uninitialized and the next call tries again. Once built, the array lives until static
    // objects are destroyed at program exit, so callers may keep the reference until then.
    static const exception_table_t table = build_exception_table();
    return table;
}

// The enum has a fixed int32_t underlying type, so a cast from an integer can hold a value outside
// the four kinds. Such a value matches no case and reaches the empty text after the switch. The
// results are string literals and must not be freed.
const char* exception_type_name(exception_type_t type) {
    switch (type) {
    case N: return "N";
    case Q: return "Q";
    case Q_P: return "Q/P";
    case P: return "P";
    }
    return "";
}

}  // namespace sas
