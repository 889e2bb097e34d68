// The plain connector: its hooks do nothing and every data operation says it
// is not provided, so a message made with it never touches machine data.
#include <gtest/gtest.h>

#include "sas/codec/data_connector.h"
#include "sas/codec/errors.h"

namespace {

// Unlike the data operations, the hooks are no error: they do nothing.
TEST(SasConnector, HooksDoNothing) {
    sas::data_connector_t& c = sas::default_connector;
    EXPECT_NO_THROW(c.hook0());
    EXPECT_NO_THROW(c.hook1());
    EXPECT_NO_THROW(c.hook2());
    EXPECT_NO_THROW(c.hook3());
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
