// Every known long poll makes its poll and its answer.
#include <gtest/gtest.h>

#include "sas/messages/command_table.h"

namespace {

TEST(SasEveryCode, EveryKnownCodeMakesItsPollAndItsAnswer) {
    int known = 0;
    for (const sas::command_info_t& entry : sas::get_command_table()) {
        if (!entry.known())
            continue;
        ++known;
        if (entry.has_classes())
            continue;
        ADD_FAILURE() << "no classes for " << int(entry.command) << " " << entry.description;
    }
    EXPECT_EQ(known, 119);
}

}  // namespace
