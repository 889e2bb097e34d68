/*
 * Turns two static row lists into two maps keyed by a 16-bit code. The meter rows leave out what
 * can be defaulted; the build step fills in the width and sends each row through the adder
 * functions, which refuse a second row for the same code. The long-poll rows go through an adder
 * of their own, which overwrites instead. Each map is built inside its getter on the first call
 * and is constant afterwards, so lookups need neither a setup call nor a lock. The two maps number
 * their rows separately, so a code from one must not be looked up in the other.
 */
#include "sas/codec/meter_table.h"

#include <stdexcept>
#include <string_view>

namespace sas {

namespace {

using enum meter_place_t;

// Rows listed without a width take 4 BCD bytes, or 5 for the "(cents)"
// meters; the flags default to a machine-wide value held by the machine.
struct meter_row_t {
    // Key of the row in the finished map; using a value twice in the list makes the build throw.
    // Among the codes from 1001 up, the high byte keeps items of one long poll apart: 1053, 1153
    // and 1253 share the low byte 53.
    uint16_t code;
    // Not only for display: default_size() searches this text when the row gives no width, so
    // rewording a description can change the width of its meter. The pointer refers to a literal,
    // which the build copies into a std::string.
    const char* desc;
    // 0 means "not given" and is replaced during the build, so a row cannot ask for a real width
    // of 0. Initializers are positional: a row that sets any later field has to write the width
    // too, as "Games played" does with a 4 that equals its default.
    uint8_t size = 0;
    // The default fits nearly the whole list. The three values held by the host are 1473, 1573 and
    // 1673, each the counterpart of an item read from the machine (1273, 1173 and 1373); 2002 and
    // 2003 are marked as held on all sides.
    meter_place_t place = gm;
    // The only flag that starts as true, so a short row with just a code and a text becomes
    // machine-wide and nothing else. Items that exist only for a single game, the ones with low
    // byte 53, have to write false here. The flag also selects the adder used by the build.
    bool per_machine = true;
    // Independent of per_machine: 0005 sets both, so it applies to the machine as well as to one
    // game, while 1253 sets only this one.
    bool per_game = false;
    // In this list it is set only where per_machine and per_game are set too. The reverse does not
    // hold: 007F has those two without it.
    bool per_denom = false;
    // Has no influence on the width. A row that sets it has necessarily written its own width,
    // because the earlier positional fields must be filled first.
    bool is_string = false;
};

// In the order in which the dictionary is built.
const meter_row_t meter_rows[] = {
    {0x0000, "Total coin in credits", 4, gm, true, true, true, false},
    {0x0001, "Total coin out credits", 4, gm, true, true, true, false},
    {0x0002, "Total jackpot credits", 4, gm, true, true, true, false},
    {0x0003, "Total hand paid canceled credits"},
    {0x0004, "Total canceled credits"},
    {0x0005, "Games played", 4, gm, true, true, true, false},
    {0x0006, "Games won", 4, gm, true, true, true, false},
    {0x0007, "Games lost", 4, gm, true, true, true, false},
    {0x0008, "Total credits from coin acceptor"},
    {0x0009, "Total credits paid from hopper"},
    {0x000A, "Total credits from coins to drop"},
    {0x000B, "Total credits from bills accepted"},
    {0x000C, "Current credits"},
    {0x000D, "Total SAS cashable ticket in, including nonrestricted tickets (cents) [same as meter 0080 + 0084]"},
    {0x000E, "Total SAS cashable ticket out, including debit tickets (cents) [same as meter 0086 + 008A]"},
    {0x000F, "Total SAS restricted ticket in (cents) [same as meter 0082]"},
    {0x0010, "Total SAS restricted ticket out (cents) [same as meter 0088]"},
    {0x0011, "Total SAS cashable ticket in, including nonrestricted tickets (quantity) [same as meter 0081 + 0085]"},
    {0x0012, "Total SAS cashable ticket out, including debit tickets (quantity) [same as meter 0087 + 008B]"},
    {0x0013, "Total SAS restricted ticket in (quantity) [same as meter 0083]"},
    {0x0014, "Total SAS restricted ticket out (quantity) [same as meter 0089]"},
    {0x0015, "Total ticket in, including cashable, nonrestricted and restricted tickets (credits)"},
    {0x0016, "Total ticket out, including cashable, nonrestricted, restricted and debit tickets (credits)"},
    {0x0017, "Total electronic transfers to gaming machine, including cashable, nonrestricted, restricted and debit, whethertransfer is to credit meter or to ticket (credits) Note: external bonus awards are metered as game win, and not as electronic transfers to gaming machine"},
    {0x0018, "Total electronic transfers to host, including cashable, nonrestricted, restricted and win amounts (credits)"},
    {0x0019, "Total restricted amount played (credits)"},
    {0x001A, "Total nonrestricted amount played (credits)"},
    {0x001B, "Current restricted credits"},
    {0x001C, "Total machine paid paytable win, not including progressive or external bonus amounts (credits)", 4, gm, true, true, true, false},
    {0x001D, "Total machine paid progressive win (credits)", 4, gm, true, true, true, false},
    {0x001E, "Total machine paid external bonus win (credits)", 4, gm, true, true, true, false},
    {0x001F, "Total attendant paid paytable win, not including progressive or external bonus amounts (credits)", 4, gm, true, true, true, false},
    {0x0020, "Total attendant paid progressive win (credits)", 4, gm, true, true, true, false},
    {0x0021, "Total attendant paid external bonus win (credits)", 4, gm, true, true, true, false},
    {0x0022, "Total won credits (sum of, Total coin out and, Total jackpot)", 4, gm, true, true, true, false},
    {0x0023, "Total hand paid credits (sum of, Total hand paid cancelled credits and,  Total jackpot)"},
    {0x0024, "Total drop, including but not limited to coins to drop, bills to drop, tickets to drop, and electronic in (credits)"},
    {0x0025, "Games since last power reset"},
    {0x0026, "Games since slot door closure"},
    {0x0027, "Total credits from external coin acceptor"},
    {0x0028, "Total cashable ticket in, including nonrestricted promotional tickets (credits)"},
    {0x0029, "Total regular cashable ticket in (credits)"},
    {0x002A, "Total restricted promotional ticket in (credits)"},
    {0x002B, "Total nonrestricted promotional ticket in (credits)"},
    {0x002C, "Total cashable ticket out, including debit tickets (credits)"},
    {0x002D, "Total restricted promotional ticket out (credits)"},
    {0x002E, "Electronic regular cashable transfers to gaming machine, not including external bonus awards (credits)"},
    {0x002F, "Electronic restricted promotional transfers to gaming machine, not including external bonus awards (credits)"},
    {0x0030, "Electronic nonrestricted promotional transfers to gaming machine, not including external bonus awards (credits)"},
    {0x0031, "Electronic debit transfers to gaming machine (credits)"},
    {0x0032, "Electronic regular cashable transfers to host (credits)"},
    {0x0033, "Electronic restricted promotional transfers to host (credits)"},
    {0x0034, "Electronic nonrestricted promotional transfers to host (credits)"},
    {0x0035, "Total regular cashable ticket in (quantity)"},
    {0x0036, "Total restricted promotional ticket in (quantity)"},
    {0x0037, "Total nonrestricted promotional ticket in (quantity)"},
    {0x0038, "Total cashable ticket out, including debit tickets (quantity)"},
    {0x0039, "Total restricted promotional ticket out (quantity)"},
    {0x003E, "Number of bills currently in the stacker (Issue exception 7B when this meter is reset)"},
    {0x003F, "Total value of bills currently in the stacker (credits) (Issue exception 7B when this meter is reset)"},
    {0x0040, "Total number of $1.00 bills accepted"},
    {0x0041, "Total number of $2.00 bills accepted"},
    {0x0042, "Total number of $5.00 bills accepted"},
    {0x0043, "Total number of $10.00 bills accepted"},
    {0x0044, "Total number of $20.00 bills accepted"},
    {0x0045, "Total number of $25.00 bills accepted"},
    {0x0046, "Total number of $50.00 bills accepted"},
    {0x0047, "Total number of $100.00 bills accepted"},
    {0x0048, "Total number of $200.00 bills accepted"},
    {0x0049, "Total number of $250.00 bills accepted"},
    {0x004A, "Total number of $500.00 bills accepted"},
    {0x004B, "Total number of $1,000.00 bills accepted"},
    {0x004C, "Total number of $2,000.00 bills accepted"},
    {0x004D, "Total number of $2,500.00 bills accepted"},
    {0x004E, "Total number of $5,000.00 bills accepted"},
    {0x004F, "Total number of $10,000.00 bills accepted"},
    {0x0050, "Total number of $20,000.00 bills accepted"},
    {0x0051, "Total number of $25,000.00 bills accepted"},
    {0x0052, "Total number of $50,000.00 bills accepted"},
    {0x0053, "Total number of $100,000.00 bills accepted"},
    {0x0054, "Total number of $200,000.00 bills accepted"},
    {0x0055, "Total number of $250,000.00 bills accepted"},
    {0x0056, "Total number of $500,000.00 bills accepted"},
    {0x0057, "Total number of $1,000,000.00 bills accepted"},
    {0x0058, "Total credits from bills to drop"},
    {0x0059, "Total number of $1.00 bills to drop"},
    {0x005A, "Total number of $2.00 bills to drop"},
    {0x005B, "Total number of $5.00 bills to drop"},
    {0x005C, "Total number of $10.00 bills to drop"},
    {0x005D, "Total number of $20.00 bills to drop"},
    {0x005E, "Total number of $50.00 bills to drop"},
    {0x005F, "Total number of $100.00 bills to drop"},
    {0x0060, "Total number of $200.00 bills to drop"},
    {0x0061, "Total number of $500.00 bills to drop"},
    {0x0062, "Total number of $1000.00 bills to drop"},
    {0x0063, "Total credits from bills diverted to hopper"},
    {0x0064, "Total number of $1.00 bills diverted to hopper"},
    {0x0065, "Total number of $2.00 bills diverted to hopper"},
    {0x0066, "Total number of $5.00 bills diverted to hopper"},
    {0x0067, "Total number of $10.00 bills diverted to hopper"},
    {0x0068, "Total number of $20.00 bills diverted to hopper"},
    {0x0069, "Total number of $50.00 bills diverted to hopper"},
    {0x006A, "Total number of $100.00 bills diverted to hopper"},
    {0x006B, "Total number of $200.00 bills diverted to hopper"},
    {0x006C, "Total number of $500.00 bills diverted to hopper"},
    {0x006D, "Total number of $1000.00 bills diverted to hopper"},
    {0x006E, "Total credits from bills dispensed from hopper"},
    {0x006F, "Total number of $1.00 bills dispensed from hopper"},
    {0x0070, "Total number of $2.00 bills dispensed from hopper"},
    {0x0071, "Total number of $5.00 bills dispensed from hopper"},
    {0x0072, "Total number of $10.00 bills dispensed from hopper"},
    {0x0073, "Total number of $20.00 bills dispensed from hopper"},
    {0x0074, "Total number of $50.00 bills dispensed from hopper"},
    {0x0075, "Total number of $100.00 bills dispensed from hopper"},
    {0x0076, "Total number of $200.00 bills dispensed from hopper"},
    {0x0077, "Total number of $500.00 bills dispensed from hopper"},
    {0x0078, "Total number of $1000.00 bills dispensed from hopper"},
    {0x007F, "Weighted average theoretical payback percentage in hundredths of a percent", 4, gm, true, true, false, false},
    {0x0080, "Regular cashable ticket in (cents)"},
    {0x0081, "Regular cashable ticket in (quantity)"},
    {0x0082, "Restricted ticket in (cents)"},
    {0x0083, "Restricted ticket in (quantity)"},
    {0x0084, "Nonrestricted ticket in (cents)"},
    {0x0085, "Nonrestricted ticket in (quantity)"},
    {0x0086, "Regular cashable ticket out (cents)"},
    {0x0087, "Regular cashable ticket out (quantity)"},
    {0x0088, "Restricted ticket out (cents)"},
    {0x0089, "Restricted ticket out (quantity)"},
    {0x008A, "Debit ticket out (cents)"},
    {0x008B, "Debit ticket out (quantity)"},
    {0x008C, "Validated cancelled credit handpay, receipt printed (cents)"},
    {0x008D, "Validated cancelled credit handpay, receipt printed (quantity)"},
    {0x008E, "Validated jackpot handpay, receipt printed (cents)"},
    {0x008F, "Validated jackpot handpay, receipt printed (quantity)"},
    {0x0090, "Validated cancelled credit handpay, no receipt (cents)"},
    {0x0091, "Validated cancelled credit handpay, no receipt (quantity)"},
    {0x0092, "Validated jackpot handpay, no receipt (cents)"},
    {0x0093, "Validated jackpot handpay, no receipt (quantity)"},
    {0x00A0, "In-house cashable transfers to gaming machine (cents)"},
    {0x00A1, "In-House transfers to gaming machine that included cashable amounts (quantity)"},
    {0x00A2, "In-house restricted transfers to gaming machine (cents)"},
    {0x00A3, "In-house transfers to gaming machine that included restricted amounts (quantity)"},
    {0x00A4, "In-house nonrestricted transfers to gaming machine (cents)"},
    {0x00A5, "In-house transfers to gaming machine that included nonrestricted amounts (quantity)"},
    {0x00A6, "Debit transfers to gaming machine (cents)"},
    {0x00A7, "Debit transfers to gaming machine (quantity)"},
    {0x00A8, "In-house cashable transfers to ticket (cents)"},
    {0x00A9, "In-house cashable transfers to ticket (quantity)"},
    {0x00AA, "In-house restricted transfers to ticket (cents)"},
    {0x00AB, "In-house restricted transfers to ticket (quantity)"},
    {0x00AC, "Debit transfers to ticket (cents)"},
    {0x00AD, "Debit transfers to ticket (quantity)"},
    {0x00AE, "Bonus cashable transfers to gaming machine (cents)"},
    {0x00AF, "Bonus transfers to gaming machine that included cashable amounts (quantity)"},
    {0x00B0, "Bonus nonrestricted transfers to gaming machine (cents)"},
    {0x00B1, "Bonus transfers to gaming machine that included nonrestricted amounts (quantity)"},
    {0x00B8, "In-house cashable transfers to host (cents)"},
    {0x00B9, "In-house transfers to host that included cashable amounts (quantity)"},
    {0x00BA, "In-house restricted transfers to host (cents)"},
    {0x00BB, "In-house transfers to host that included restricted amounts (quantity)"},
    {0x00BC, "In-house nonrestricted transfers to host (cents)"},
    {0x00BD, "In-house transfers to host that included nonrestricted amounts (quantity)"},
    {0x1001, "Slot door open meter"},
    {0x1002, "Power reset meter"},
    {0x1020, "Total dollar value of bills meter"},
    {0x1021, "ROM signature", 2, gm, true, false, false, false},
    {0x102A, "True coin in meter in # of coins/tokens"},
    {0x102B, "True coin out meter in # of coins/tokens"},
    {0x102C, "current hopper level meter in # of coins/tokens"},
    {0x104F, "Hopper status", 1, gm, true, false, false, false},
    {0x114F, "Hopper % Full", 1, gm, true, false, false, false},
    {0x124F, "Hopper Level"},
    {0x1051, "Total number of games implemented", 2, gm, true, false, false, false},
    {0x1053, "Game N ID", 2, gm, false, true, false, true},
    {0x1153, "Game Additional ID", 3, gm, false, true, false, true},
    {0x1253, "Game Denomination", 1, gm, false, true, false, false},
    {0x1353, "Game Max bet", 1, gm, false, true, false, false},
    {0x1453, "Game Progressive group", 1, gm, false, true, false, false},
    {0x1553, "Game options", 2, gm, false, true, false, false},
    {0x1653, "Game Paytable", 6, gm, false, true, false, true},
    {0x1753, "Game Base %", 4, gm, false, true, false, true},
    {0x1054, "SAS version", 3, gm, true, false, false, true},
    {0x1154, "Gaming machine serial number", 40, gm, true, false, false, true},
    {0x1055, "Selected game number", 2, gm, true, false, false, false},
    {0x1073, "AFT Registration status", 1, gm, true, false, false, false},
    {0x1173, "AFT Asset number"},
    {0x1273, "AFT Registration key", 20, gm, true, false, false, true},
    {0x1373, "AFT POS ID"},
    {0x1473, "AFT Registration key DB", 20, host, true, false, false, true},
    {0x1573, "AFT Asset number DB", 4, host, true, false, false, false},
    {0x1673, "AFT POS ID DB", 4, host, true, false, false, false},
    {0x10A0, "Game Features1", 1, gm, true, true, false, true},
    {0x11A0, "Game Features2", 1, gm, true, true, false, true},
    {0x12A0, "Game Features3", 1, gm, true, true, false, true},
    {0x10A4, "Cash out limit", 2, gm, true, false, false, false},
    {0x10B5, "Game Max bet (extend)", 2, gm, true, true, false, false},
    {0x12B5, "Game Progressive levels", 4, gm, true, true, false, false},
    {0x13B5, "Game name", 14, gm, true, true, false, true},
    {0x14B5, "Game Paytable name", 14, gm, true, true, false, false},
    {0x15B5, "Game Wager categories", 2, gm, true, true, false, false},
    {0x2001, "Gaming machine connected", 1, gm, true, false, false, false},
    {0x2002, "Gaming machine address", 1, all, true, false, false, false},
    {0x2003, "Communication port name", 32, all, true, false, false, true},
};

// These codes follow the long polls and not the meter dictionary. Here 0011 is the total coin in
// meter, which the dictionary has as 0000, while 0011 in the dictionary counts cashable tickets.
// Only 1001 and 1002 name the same item in both. The rows already have the type stored in the map,
// since there is no width or flag to default. Gaps such as 003D and 0048 get no entry, so a find()
// for them gives end().
const long_poll_info_t long_poll_rows[] = {
    {0x0010, "total cancelled credits meter"},
    {0x0011, "total coin in meter"},
    {0x0012, "total coin out meter"},
    {0x0013, "total drop meter"},
    {0x0014, "total jackpot meter"},
    {0x0015, "games played meter"},
    {0x0016, "games won meter"},
    {0x0017, "games lost meter"},
    {0x001A, "current credits"},
    {0x0020, "total dollar value of bills meter"},
    {0x002A, "true coin in meter in # of coins/tokens"},
    {0x002B, "true coin out meter in # of coins/tokens"},
    {0x002C, "current hopper level meter in # of coins/tokens"},
    {0x0031, "$1.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0032, "$2.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0033, "$5.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0034, "$10.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0035, "$20.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0036, "$50.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0037, "$100.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0038, "$500.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0039, "$1,000.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x003A, "$200.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x003B, "$25.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x003C, "$2,000.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x003E, "$2,500.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x003F, "$5,000.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0040, "$10,000.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0041, "$20,000.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0042, "$25,000.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0043, "$50,000.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0044, "$100,000.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0045, "$250.00 bills in meter 4 - byte BCD meter in # of bills"},
    {0x0046, "credit amount of all bills accepted 4 - byte BCD meter in SAS accounting denom units"},
    {0x0047, "coin amount accepted from an external coin acceptor 4 - byte BCD meter in SAS accounting denom units"},
    {0x0049, "number of bills currently in the stacker 4 - byte BCD meter in # of bills"},
    {0x004A, "total credit amount of all bills currently in the stacker 4 - byte BCD meter in SAS accounting denom units"},
    {0x1001, "slot door open meter"},
    {0x1002, "power reset meter"},
};

// Derives a width from the description, which must not be null. The match is exact, with
// parentheses and in lower case, but may stand anywhere in the text: 000D has "(cents)" before its
// bracketed note and gets 5 bytes, room for 10 BCD digits. 0015 ends in "(credits)" and gets 4
// bytes, or 8 digits. A new meter in cents that spells its unit differently needs an explicit
// width.
uint8_t default_size(const char* desc) {
    return std::string_view(desc).find("(cents)") != std::string_view::npos ? 5 : 4;
}

// Fills the map row by row. A std::map sorts by key, so iterating over the result goes by
// ascending code whatever the order of the list: 1054 comes right after 1053, although the list
// puts the other items with low byte 53 between them. A duplicate code makes an adder throw, and
// the partly filled local map is then discarded.
meter_table_t build_meter_table() {
    meter_table_t table;
    for (const meter_row_t& row : meter_rows) {
        // A written width wins over the text. For 0080 the row gives 0, so "(cents)" in its
        // description yields 5; for 1021 the 2 is taken as it stands.
        const uint8_t size = row.size != 0 ? row.size : default_size(row.desc);
        // Both branches end in add_meter() and store the same fields; they differ only in the
        // per_machine value. Note that the adders take the place last, while the row has it right
        // after the width.
        if (row.per_machine)
            add_machine_meter(table, row.code, row.desc, size, row.per_game, row.per_denom, row.is_string, row.place);
        else
            add_meter(table, row.code, row.desc, size, false, row.per_game, row.per_denom, row.is_string, row.place);
    }
    return table;
}

// Nothing is derived or checked here. A code listed twice would not stop this build as it does for
// the meters: the later description would simply remain.
long_poll_meter_table_t build_long_poll_meter_table() {
    long_poll_meter_table_t table;
    for (const long_poll_info_t& row : long_poll_rows)
        add_long_poll_meter(table, row.code, row.desc);
    return table;
}

}  // namespace

// If the build throws, the static stays uninitialized, the exception passes to the caller, and the
// next call builds again. A duplicate code in the list would therefore fail on each call, not just
// on the first. After a successful build the map never changes, so references to it and to its
// rows stay valid until program exit.
const meter_table_t& get_meter_table() {
    static const meter_table_t table = build_meter_table();
    return table;
}

// Separate from the meter getter: calling one does not build the other, and a failure in one
// leaves the other usable.
const long_poll_meter_table_t& get_long_poll_meter_table() {
    static const long_poll_meter_table_t table = build_long_poll_meter_table();
    return table;
}

// Builds the dictionary if this is its first use, so the duplicate error of the build can come out
// of here as well. The returned reference points into the static map and may be kept. As an
// example, 0080 returns the row with a width of 5, while 003A, which lies in a gap of the list,
// throws.
const meter_info_t& find_meter(uint16_t code) {
    const meter_table_t& table = get_meter_table();
    const auto row = table.find(code);
    // Checked before the row is used, because dereferencing end() is undefined. Using operator[]
    // instead would not compile on the const map, and on a mutable one it would insert an empty
    // row.
    if (row == table.end())
        throw std::logic_error("meter not found");
    return row->second;
}

// Shorthand that fixes per_machine to true and leaves the duplicate check to add_meter(). The
// remaining flags move up one position compared with add_meter(), so a call switched from one to
// the other must gain or lose that argument.
void add_machine_meter(meter_table_t& table, uint16_t code, std::string desc, uint8_t size, bool per_game,
                       bool per_denom, bool is_string, meter_place_t place) {
    add_meter(table, code, std::move(desc), size, true, per_game, per_denom, is_string, place);
}

// The single point where meter rows enter a map. The width and the four flags convert to one
// another implicitly, so swapped arguments still compile; compare a call with the parameter order
// here. The place is a scoped enum and cannot be mixed up with them that way.
void add_meter(meter_table_t& table, uint16_t code, std::string desc, uint8_t size, bool per_machine, bool per_game,
               bool per_denom, bool is_string, meter_place_t place) {
    // Needed because emplace() on a map leaves an existing key alone and reports that only in its
    // result, so a second row would otherwise vanish without notice. Testing first also means that
    // nothing is inserted when this throws.
    if (table.count(code) != 0)
        throw std::runtime_error("meter code duplicate");
    // The braces follow the member order of meter_info_t, where the place comes before the flags,
    // and not the order of the parameters. The code is stored in the value as well as in the key,
    // so a row passed around by reference still knows its code.
    table.emplace(code, meter_info_t{code, std::move(desc), size, place, per_machine, per_game, per_denom, is_string});
}

// For a new code, operator[] first creates an empty entry, which the assignment then fills; for a
// known code the same assignment replaces the old description. No call fails because of a
// duplicate, unlike add_meter().
void add_long_poll_meter(long_poll_meter_table_t& table, uint16_t code, std::string desc) {
    table[code] = long_poll_info_t{code, std::move(desc)};
}

// The results are string literals, so they need no freeing and outlive any table.
const char* meter_place_name(meter_place_t place) {
    switch (place) {
    case host: return "host";
    case all: return "all";
    // Covers the gm enumerator together with values outside the enum. An enumerator added later
    // would also be reported as "gm" until it gets a case of its own.
    default: return "gm";
    }
}

}  // namespace sas
