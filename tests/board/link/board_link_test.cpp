// Identification against the simulated board, and the libusb link with no
// board attached.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/board/link/support/simulated_board.h"

namespace board::testing {
namespace {

std::vector<uint8_t> bytes(const std::string& text, bool zero = true) {
    std::vector<uint8_t> out(text.begin(), text.end());
    if (zero)
        out.push_back(0);
    return out;
}

struct IdentCase {
    const char* label;
    std::vector<uint8_t> reply;
    bool attached;
    const char* error;  // nullptr: accepted
    const char* name;
};

class Identification : public ::testing::TestWithParam<IdentCase> {};

TEST_P(Identification, AnswersAsTheBoardSays) {
    const IdentCase& c = GetParam();
    auto sim = std::make_shared<SimulatedBoard>();
    sim->setAttached(c.attached);
    sim->setIdentReply(c.reply);
    auto link = sim->makeLink();
    std::vector<uint32_t> pauses;
    link->setPause([&](uint32_t ms) { pauses.push_back(ms); });
    if (c.error) {
        try {
            link->identify();
            FAIL() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        return;
    }
    link->identify();
    EXPECT_EQ(link->boardName(), c.name);
    EXPECT_EQ(pauses, (std::vector<uint32_t>{10, 100}));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, Identification,
    ::testing::Values(
        IdentCase{"Version3", bytes("ZEP game board v.2.3"), true, nullptr, "ZEP game board v.2.3"},
        IdentCase{"BlanksBeforeVersion", bytes("ZEP game board v.2.  12 rev b"), true, nullptr,
                  "ZEP game board v.2.  12 rev b"},
        IdentCase{"NoZeroByte", bytes("ZEP game board v.2.7", false), true, nullptr, "ZEP game board v.2.7"},
        IdentCase{"Version1", bytes("ZEP game board v.2.1"), true, "Game board (need version 1.2 or later).", ""},
        IdentCase{"NoVersion", bytes("ZEP game board v.2.", false), true, "Game board (need version 1.2 or later).",
                  ""},
        IdentCase{"Eighteen", bytes("ZEP game board v.2", false), true, "Game board not found. (2)", ""},
        IdentCase{"Silent", {}, true, "Game board not found. (2)", ""},
        IdentCase{"OtherBoard", bytes("ZEP game board v.3.9"), true, "Game board (Unknown ID).", ""},
        IdentCase{"Unplugged", bytes("ZEP game board v.2.3"), false, "Game board not found.", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// No board is attached to this machine: the real link says so, again and
// again, without keeping a libusb context per attempt (the leak check sees it).
TEST(LibusbLink, NoBoardIsNotFound) {
    auto link = makeLibusbBoardLink();
    link->setPause([](uint32_t) {});
    for (int i = 0; i < 2; ++i) {
        try {
            link->identify();
            FAIL() << "a board answered";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Game board not found.");
        }
    }
    EXPECT_FALSE(link->open());
    link->close();
    link->close();
}

}  // namespace
}  // namespace board::testing
