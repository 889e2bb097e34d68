// The plain connector: its hooks do nothing and every data operation says it
// is not provided, so a message made with it never touches machine data.
#include <gtest/gtest.h>

#include "sas/codec/data_connector.h"
#include "sas/codec/errors.h"

namespace {

// A connector that serves every operation without a message by counting
// it: a hook that reached machine data would show here.
class CountingConnector : public sas::data_connector_t {
public:
    int calls = 0;

    void reserved_4() override { ++calls; }
    void execute_command(unsigned) override { ++calls; }
    uint64_t read_meter(uint32_t, uint32_t, uint8_t&) override { return ++calls, 0; }
    void write_meter(uint32_t, uint32_t, uint64_t, uint8_t) override { ++calls; }
    void enable_game(uint16_t, bool) override { ++calls; }
    void reserved_19() override { ++calls; }
    void reserved_21() override { ++calls; }
    void reserved_23() override { ++calls; }
    uint16_t read_signature_seed() override { return ++calls, 0; }
    void write_signature_seed(uint16_t) override { ++calls; }
    uint16_t read_signature() override { return ++calls, 0; }
    void write_signature(uint16_t) override { ++calls; }
    void delay_game(uint16_t) override { ++calls; }
};

// Unlike the data operations, the hooks are no error: they do nothing,
// neither throwing nor reaching any other operation of the connector.
TEST(SasConnector, HooksDoNothing) {
    CountingConnector counting;
    sas::data_connector_t& c = counting;
    using Hook = void (sas::data_connector_t::*)();
    for (Hook hook : {&sas::data_connector_t::hook0, &sas::data_connector_t::hook1, &sas::data_connector_t::hook2,
                      &sas::data_connector_t::hook3}) {
        EXPECT_NO_THROW((c.*hook)());
        EXPECT_NO_THROW((sas::default_connector.*hook)());
    }
    EXPECT_EQ(counting.calls, 0);
    // The counting itself works: a data operation reaches it.
    c.delay_game(1);
    EXPECT_EQ(counting.calls, 1);
}

TEST(SasConnector, DataOperationsAreNotProvided) {
    sas::data_connector_t& c = sas::default_connector;
    uint8_t size = 4;
    EXPECT_THROW(c.execute_command(1), sas::error_not_implemented);
    EXPECT_THROW(c.read_meter(0, 0, size), sas::error_not_implemented);
    EXPECT_THROW(c.write_meter(0, 0, 1, 4), sas::error_not_implemented);
    EXPECT_THROW(c.enable_game(1, true), sas::error_not_implemented);
    EXPECT_THROW(c.read_signature_seed(), sas::error_not_implemented);
    EXPECT_THROW(c.write_signature(7), sas::error_not_implemented);
    EXPECT_THROW(c.delay_game(10), sas::error_not_implemented);
    EXPECT_THROW(c.reserved_4(), sas::error_not_implemented);
}

}  // namespace
