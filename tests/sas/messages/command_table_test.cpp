// The long-poll command table, all 256 rows: the type, the exact
// description (double spaces included), the frame lengths and whether the
// classes of the code are built; the lengths of built classes are measured
// from their samples, so a class whose frame is wrong shows here too.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "sas/codec/data_connector.h"
#include "sas/messages/command_table.h"

namespace {

// Compares the live command table with a list of expected rows, one per known code. The check runs
// both ways: a listed code must match in every column, and an unlisted one must be blank. A second
// test calls the factories of each entry and looks at the state of a freshly made poll and answer.
// The last has several threads ask for the table together and expects one shared instance. A
// change to the set of codes has to touch the table, this list and the expected count of 119
// together.
struct Row {
    // The row's index in the table, and also the value its entry must hold as command.
    uint8_t code;
    // Runs from 1 to 4 in the list; 0 is what a blank entry holds. Each row of type 2 has a
    // two-byte poll, the address and code with no CRC.
    int32_t type;
    // Counts the whole frame, address and CRC included: 4 for code 01 is address, code and two CRC
    // bytes, and 15 for 8B adds eleven bytes of data to those four.
    uint8_t poll_length;
    // 1 is a bare acknowledgement; 8 is address, code, four bytes of meter and two of CRC. 4F has
    // 0 here because its answer has no single length: 7 bytes without a level, 11 with one.
    uint8_t response_length;
    // True in every row of the list. It is compared with has_classes() and with both factories, so
    // an entry with only one of the two fails.
    bool classes;
    // Must match character for character: the text for 36 ends in a full stop, the one for 37 does
    // not.
    const char* description;
};

// Every known code; all others are empty.
const Row known_rows[] = {
    {0x01, 1, 4, 1, true, "7-4 Shutdown (lock out play)"},
    {0x02, 1, 4, 1, true, "7-4 Startup (enable play)"},
    {0x03, 1, 4, 1, true, "7-4 Sound off (all sounds disabled)"},
    {0x04, 1, 4, 1, true, "7-4 Sound on (all sounds enabled)"},
    {0x05, 1, 4, 1, true, "7-4 Reel spin or game play sounds disabled"},
    {0x06, 1, 4, 1, true, "7-4 Enable bill acceptor"},
    {0x07, 1, 4, 1, true, "7-4 Disable bill acceptor"},
    {0x08, 1, 9, 1, true, "7-5 Configure bill denominations"},
    {0x09, 3, 7, 1, true, "7-6 Enable/disable game n"},
    {0x0A, 1, 4, 1, true, "7-4 Enter maintenance mode"},
    {0x0B, 1, 4, 1, true, "7-4 Exit maintenance mode"},
    {0x0E, 1, 5, 1, true, "12-1 Enable/disable real time event reporting"},
    {0x0F, 2, 2, 28, true, "7-1 Send meters 10 through 15"},
    {0x10, 2, 2, 8, true, "7-1 Send total cancelled credits meter"},
    {0x11, 2, 2, 8, true, "7-1 Send total coin in meter"},
    {0x12, 2, 2, 8, true, "7-1 Send total coin out meter"},
    {0x13, 2, 2, 8, true, "7-1 Send total drop meter"},
    {0x14, 2, 2, 8, true, "7-1 Send total jackpot meter"},
    {0x15, 2, 2, 8, true, "7-1 Send games played meter"},
    {0x16, 2, 2, 8, true, "7-1 Send games won meter"},
    {0x17, 2, 2, 8, true, "7-1 Send games lost meter"},
    {0x18, 2, 2, 8, true, "7-11 Send games since last power up and games since last slot door closure meters"},
    {0x19, 2, 2, 24, true, "7-1 Send meters 11 through 15"},
    {0x1A, 2, 2, 8, true, "7-1 Send current credits"},
    {0x1B, 2, 2, 24, true, "7-12 Send handpay information"},
    {0x1C, 2, 2, 36, true, "7-1 Send meters"},
    {0x1E, 2, 2, 28, true, "7-1 Send total bill meters (# of bills)"},
    {0x1F, 2, 2, 24, true, "7-14 Send gaming machine ID & information"},
    {0x20, 2, 2, 8, true, "7-1 Send total dollar value of bills meter"},
    {0x21, 1, 6, 6, true, "6-1 ROM signature verification"},
    {0x2A, 2, 2, 8, true, "7-1 Send true coin in"},
    {0x2B, 2, 2, 8, true, "7-1 Send true coin out"},
    {0x2C, 2, 2, 8, true, "7-1 Send current hopper level"},
    {0x2D, 3, 6, 10, true, "7-7 Send total hand paid cancelled credits"},
    {0x2E, 1, 6, 1, true, "13-5 Delay game"},
    {0x2F, 3, 0, 0, true, "7-3 Send selected meters for game n"},
    {0x31, 2, 2, 8, true, "7-1 Send $1.00 bills in meter"},
    {0x32, 2, 2, 8, true, "7-1 Send $2.00 bills in meter"},
    {0x33, 2, 2, 8, true, "7-1 Send $5.00 bills in meter"},
    {0x34, 2, 2, 8, true, "7-1 Send $10.00 bills in meter"},
    {0x35, 2, 2, 8, true, "7-1 Send $20.00 bills in meter"},
    {0x36, 2, 2, 8, true, "7-1 Send $50.00 bills in meter."},
    {0x37, 2, 2, 8, true, "7-1 Send $100.00 bills in meter"},
    {0x38, 2, 2, 8, true, "7-1 Send $500.00 bills in meter"},
    {0x39, 2, 2, 8, true, "7-1 Send $1,000.00 bills in meter"},
    {0x3A, 2, 2, 8, true, "7-1 Send $200.00 bills in meter"},
    {0x3B, 2, 2, 8, true, "7-1 Send $25.00 bills in meter"},
    {0x3C, 2, 2, 8, true, "7-1 Send $2,000.00 bills in meter"},
    {0x3D, 2, 2, 13, true, "15-10 Send cash out ticket information"},
    {0x3E, 2, 2, 8, true, "7-1 Send $2,500.00 bills in meter."},
    {0x3F, 2, 2, 8, true, "7-1 Send $5,000.00 bills in meter"},
    {0x40, 2, 2, 8, true, "7-1 Send $10,000.00 bills in meter"},
    {0x41, 2, 2, 8, true, "7-1 Send $20,000.00 bills in meter"},
    {0x42, 2, 2, 8, true, "7-1 Send $25,000.00 bills in meter"},
    {0x43, 2, 2, 8, true, "7-1 Send $50,000.00 bills in meter"},
    {0x44, 2, 2, 8, true, "7-1 Send $100,000.00 bills in meter"},
    {0x45, 2, 2, 8, true, "7-1 Send $250.00 bills in meter"},
    {0x46, 2, 2, 8, true, "7-1 Send credit amount of all bills accepted"},
    {0x47, 2, 2, 8, true, "7-1 Send coin amount accepted from an external coin acceptor"},
    {0x48, 2, 2, 10, true, "7-15 Send last accepted bill information"},
    {0x49, 2, 2, 8, true, "7-1 Send number of bills currently in the stacker"},
    {0x4A, 2, 2, 8, true, "7-1 Send total credit amount of all bills currently in the stacker"},
    {0x4C, 1, 10, 10, true, "15-10 Set secure enhanced validation ID  See Section 15.6"},
    {0x4D, 1, 5, 35, true, "15-15 Send enhanced validation information See Section 15.10"},
    {0x4F, 2, 2, 0, true, "7-21 Send current hopper status"},
    {0x50, 1, 5, 14, true, "15-23 Send validation meters"},
    {0x51, 2, 2, 6, true, "7-8 Send total number of games implemented"},
    {0x52, 3, 6, 22, true, "7-8 Send game n meters"},
    {0x53, 3, 6, 26, true, "7-9 Send game n configuration"},
    {0x54, 2, 2, 0, true, "7-19 Send SAS version ID and gaming machine serial number"},
    {0x55, 2, 2, 6, true, "7-10 Send selected game number"},
    {0x56, 2, 2, 0, true, "7-11 Send enabled game numbers"},
    {0x57, 2, 2, 10, true, "15-11 Send pending cashout information"},
    {0x58, 1, 13, 5, true, "15-12 Receive validation number"},
    {0x6E, 1, 0, 0, true, "17-1 Send authentication info  See Section 17.1"},
    {0x6F, 3, 0, 0, true, "7-23 Send extended meters for game n"},
    {0x70, 2, 2, 0, true, "15-17 Send ticket validation data"},
    {0x71, 1, 0, 0, true, "15-18 Redeem ticket  See Section 15.12"},
    {0x72, 1, 0, 0, true, "8-8 AFT transfer funds  See Section 8.3"},
    {0x73, 1, 0, 0, true, "8-2 AFT register gaming machine  See Section 8.1"},
    {0x74, 1, 8, 0, true, "8-5 AFT game lock and status request  See Section 8.2"},
    {0x75, 4, 0, 1, true, "8-24 Set AFT receipt data  See Section 8.11"},
    {0x76, 1, 0, 0, true, "8-29 Set custom AFT ticket data  See Section 8.12"},
    {0x7B, 4, 0, 0, true, "15-3 Extended validation status  See Section 15.2"},
    {0x7C, 4, 0, 5, true, "15-7 Set extended ticket data  See Section 15.3"},
    {0x7D, 4, 0, 5, true, "15-8 Set ticket data  See Section 15.4"},
    {0x7E, 2, 2, 11, true, "7-21 Send current date and time"},
    {0x7F, 4, 11, 1, true, "7-21 Receive date and time  N/A"},
    {0x80, 4, 11, 1, true, "10-1 Receive progressive amount  N/A"},
    {0x83, 3, 6, 10, true, "10-4 Send cumulative progressive wins"},
    {0x84, 2, 2, 11, true, "10-2 Send progressive win amount"},
    {0x85, 2, 2, 11, true, "10-3 Send SAS progressive win amount"},
    {0x86, 4, 0, 1, true, "10-1 Receive multiple progressive levels  N/A"},
    {0x87, 2, 2, 0, true, "10-4 Send multiple SAS progressive win amounts"},
    {0x8A, 1, 9, 1, true, "13-2 Initiate a legacy bonus pay"},
    {0x8B, 1, 15, 1, true, "13-3 Initiate multiplied jackpot mode (obsolete)"},
    {0x8C, 3, 13, 1, true, "11-1 Enter/exit tournament mode"},
    {0x8E, 2, 2, 10, true, "7-16 Send card information"},
    {0x8F, 2, 2, 13, true, "7-17 Send physical reel stop information"},
    {0x90, 2, 2, 14, true, "13-4 Send legacy bonus win amount"},
    {0x94, 1, 4, 5, true, "7-14 Remote handpay reset"},
    {0x95, 3, 6, 10, true, "11-1 Send tournament games played"},
    {0x96, 3, 6, 10, true, "11-1 Send tournament games won"},
    {0x97, 3, 6, 10, true, "11-1 Send tournament credits wagered"},
    {0x98, 3, 6, 10, true, "11-1 Send tournament credits won"},
    {0x99, 3, 6, 22, true, "11-1 Send meters 95 through 98"},
    {0x9A, 3, 6, 18, true, "13-5 Send legacy bonus meters"},
    {0xA0, 3, 6, 12, true, "7-18 Send enabled features"},
    {0xA4, 3, 6, 8, true, "7-20 Send cash out limit"},
    {0xA8, 1, 5, 5, true, "14-1 Enable jackpot handpay reset method"},
    {0xAA, 1, 5, 1, true, "7-23 Enable/disable game auto rebet"},
    {0xAF, 3, 0, 0, true, "7-23 Send extended meters for game n (alternate)"},
    {0xB0, 1, 0, 0, true, "16-1 Multi-denom preamble  See Section 16.1"},
    {0xB1, 2, 2, 5, true, "16-6 Send current player denomination"},
    {0xB2, 2, 2, 0, true, "16-6 Send enabled player denominations"},
    {0xB3, 2, 2, 0, true, "7-25 Send token denomination"},
    {0xB4, 3, 8, 0, true, "7-28 Send wager category information  See Section 7.24"},
    {0xB5, 3, 6, 0, true, "7-25 Send extended game n information  See Section 7.23"},
    {0xFF, 1, 2, 0, true, "12-1 Event response to long poll  See Section 12.5"},
};

// Walks all 256 codes instead of just the list, so an entry the table has but the list lacks fails
// as well.
TEST(SasCommandTable, EveryRowAsKnown) {
    const sas::command_table_t& table = sas::get_command_table();
    // Pointers into the static list, null where a code is not listed. If a code were listed twice,
    // the later row would win and the code would count once.
    std::vector<const Row*> expected(256, nullptr);
    for (const Row& row : known_rows)
        expected[row.code] = &row;
    int known = 0;
    // An int, because a uint8_t would wrap from 255 to 0 and the loop would never end.
    for (int code = 0; code < 256; ++code) {
        const sas::command_info_t& entry = table[code];
        const Row* row = expected[code];
        if (!row) {
            // A blank entry holds command 0 whatever its index. Code 0 is not listed either, so 0
            // never stands for a known command, and known() is the way to tell.
            EXPECT_EQ(entry.command, 0) << code;
            EXPECT_EQ(entry.poll_type, 0) << code;
            EXPECT_FALSE(entry.known()) << code;
            EXPECT_FALSE(entry.poll_factory) << code;
            EXPECT_FALSE(entry.response_factory) << code;
            EXPECT_EQ(entry.poll_length, 0) << code;
            EXPECT_EQ(entry.response_length, 0) << code;
            // There is no placeholder text, so a caller has to check known() or the pointer before
            // using the description.
            EXPECT_EQ(entry.description, nullptr) << code;
            continue;
        }
        ++known;
        EXPECT_EQ(entry.command, code);
        EXPECT_TRUE(entry.known()) << code;
        EXPECT_EQ(entry.poll_type, row->type) << code;
        // Stops the whole test, unlike the checks around it, so after a null description the later
        // codes are not looked at in that run.
        ASSERT_NE(entry.description, nullptr) << code;
        // Compares the characters; a plain equality check on these pointers would compare
        // addresses.
        EXPECT_STREQ(entry.description, row->description) << code;
        EXPECT_EQ(entry.poll_length, row->poll_length) << code;
        EXPECT_EQ(entry.response_length, row->response_length) << code;
        EXPECT_EQ(entry.has_classes(), row->classes) << code;
        EXPECT_EQ(bool(entry.poll_factory), row->classes) << code;
        EXPECT_EQ(bool(entry.response_factory), row->classes) << code;
    }
    // Catches a code dropped from both the table and the list, which the loop above would accept
    // as blank.
    EXPECT_EQ(known, 119);
}

// Looks at messages straight from the factories, before anyone has set an address, a query or
// data.
TEST(SasCommandTable, FactoriesMakeTheClassesOfTheirCode) {
    for (const sas::command_info_t& entry : sas::get_command_table()) {
        // Entries without classes have no factories to call, so the loop passes over them.
        if (!entry.has_classes())
            continue;
        const auto poll = entry.poll_factory(sas::default_connector);
        const auto response = entry.response_factory(sas::default_connector);
        // The event answer FF has no poll of its own: its placeholder has
        // code 0 and no CRC.
        const bool event = entry.command == 0xFF;
        EXPECT_EQ(poll->command, event ? 0 : entry.command);
        EXPECT_EQ(response->command, entry.command);
        EXPECT_EQ(poll->connector, &sas::default_connector);
        // The factory leaves the address at 0; whoever sends the poll has to set it.
        EXPECT_EQ(poll->address, 0);
        // Has to hold before the reference cast below, which would throw on another type instead
        // of reporting the code.
        ASSERT_NE(dynamic_cast<sas::sas_data_pool_t*>(poll.get()), nullptr) << int(entry.command);
        // Only the date and time may be sent to every machine at once.
        EXPECT_EQ(dynamic_cast<sas::sas_data_pool_t&>(*poll).broadcast, entry.command == 0x7F) << int(entry.command);
        // A plain pointer for looking only; response still owns the object.
        auto* answer = dynamic_cast<sas::sas_data_response_t*>(response.get());
        ASSERT_NE(answer, nullptr) << int(entry.command);
        // No poll is attached at first. For an acknowledgement such as the one for 7F this
        // matters, since its write_connector refuses to run until query is set.
        EXPECT_EQ(answer->query, nullptr);
        // A read poll has neither CRC nor length byte, everything else a CRC.
        EXPECT_EQ(poll->has_crc, entry.poll_type != sas::poll_type_read && !event) << int(entry.command);
        // An answer may go without a CRC only if it is of the acknowledgement type, whose whole
        // frame is the one address byte.
        EXPECT_TRUE(response->has_crc || dynamic_cast<sas::sas_data_responce_ack_nack_t*>(answer))
            << int(entry.command);
    }
}

// Eight threads ask for the table at about the same time. Each must get the same, fully built
// table, with no lock on the caller's side.
TEST(SasCommandTable, FirstCallersOnManyThreadsWaitForOneBuild) {
    // Sized before any thread starts: each thread writes only its own slot, and the vector never
    // grows, so the threads need no lock between them.
    std::vector<const sas::command_table_t*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&seen, t] { seen[t] = &sas::get_command_table(); });
    // Joining comes before reading seen, as it makes the threads' writes visible here. A
    // std::thread destroyed without being joined would also end the program.
    for (std::thread& thread : threads)
        thread.join();
    for (const sas::command_table_t* table : seen) {
        // Equal addresses mean one table, not several with equal contents.
        EXPECT_EQ(table, seen[0]);
        // Two entries are sampled through each pointer to show that the table behind it is filled.
        EXPECT_STREQ((*table)[0x2F].description, "7-3 Send selected meters for game n");
        EXPECT_EQ((*table)[0x1C].response_length, 36);
    }
}

}  // namespace
