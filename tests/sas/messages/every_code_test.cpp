// Every known long poll makes its poll and its answer. While the message
// families are built side by side, the codes of the families still under
// way are listed (and reported) instead of failed; any other known code
// without both factories fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "sas/messages/command_table.h"

namespace {

struct pending_family_t {
    const char* name;
    std::vector<uint8_t> codes;
};

// Empty them as the families come in.
const std::vector<pending_family_t> pending_families = {
    {"AFT transfers and registration", {0x72, 0x73, 0x74, 0x75, 0x76}},
    {"ticketing and validation", {0x3D, 0x4C, 0x4D, 0x57, 0x58, 0x70, 0x71, 0x7B, 0x7C, 0x7D}},
    {"game identity and configuration", {0x1F, 0x21, 0x53, 0x54, 0x55, 0x56, 0x6E}},
};

TEST(SasEveryCode, EveryKnownCodeMakesItsPollAndItsAnswer) {
    std::set<uint8_t> pending;
    for (const pending_family_t& family : pending_families)
        pending.insert(family.codes.begin(), family.codes.end());
    int known = 0;
    std::string missing;
    for (const sas::command_info_t& entry : sas::get_command_table()) {
        if (!entry.known())
            continue;
        ++known;
        if (entry.has_classes())
            continue;
        char code[8];
        std::snprintf(code, sizeof code, " %02X", entry.command);
        missing += code;
        EXPECT_TRUE(pending.count(entry.command)) << "no classes for " << int(entry.command) << " "
                                                  << entry.description;
    }
    EXPECT_EQ(known, 119);
    if (!missing.empty())
        std::printf("codes still without classes:%s\n", missing.c_str());
}

}  // namespace
