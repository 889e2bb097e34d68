// Identification against the simulated board, and the libusb link with no
// board attached or with no usable libusb to load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/core/usb_library.h"
#include "tests/board/link/board_test_kit.h"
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

// The libusb link's identification, twice: the text of each failure, or
// "identified" when a board answered.
std::vector<std::string> identifyTwice(TX_BoardLink& link) {
    std::vector<std::string> outcomes;
    for (int i = 0; i < 2; ++i) {
        try {
            link.identify();
            outcomes.push_back("identified");
        } catch (const std::runtime_error& e) {
            outcomes.push_back(e.what());
        }
    }
    return outcomes;
}

// No board is attached to this machine: the real link says so, again and
// again, without keeping a libusb context per attempt (the leak check sees it).
TEST(LibusbLink, NoBoardIsNotFound) {
    auto link = makeLibusbBoardLink();
    link->setPause([](uint32_t) {});
    EXPECT_EQ(identifyTwice(*link), (std::vector<std::string>(2, "Game board not found.")));
    EXPECT_FALSE(link->open());
    link->close();
    link->close();
}

// The libusb link loads libusb at its first open. A library that cannot be
// loaded or lacks a function fails every open with the file and the loader's
// reason, and a board thread on that link reports it and keeps looking.
class LibusbLoading : public BoardTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder);
        std::ofstream(notALibrary) << std::string(200, 'x');
    }
    void TearDown() override {
        BoardTest::TearDown();
        engine::usb_library::setFileName(engine::usb_library::kDefaultFileName);
        std::filesystem::remove_all(folder);
    }

    struct Unusable {
        const char* name;
        std::string file;                // what the loader is told to open
        std::vector<std::string> parts;  // of the open's error
    };
    std::vector<Unusable> unusableLibraries() const {
        return {
            {"missing", "libvek-missing-usb.so.0",
             {"cannot load \"libvek-missing-usb.so.0\"", "cannot open shared object file"}},
            {"not a library", notALibrary, {"cannot load \"" + notALibrary + "\"", "invalid ELF header"}},
            {"without libusb's functions", "libc.so.6",
             {"\"libc.so.6\" lacks libusb_init", "undefined symbol: libusb_init"}},
        };
    }
    static bool hasAll(const std::string& text, const std::vector<std::string>& parts) {
        for (const std::string& part : parts)
            if (text.find(part) == std::string::npos)
                return false;
        return true;
    }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vek-usb-loading-" + std::to_string(getpid()));
    std::string notALibrary = (folder / "libnot-usb.so").string();
};

TEST_F(LibusbLoading, AnUnusableLibraryFailsEveryOpenWithTheFileAndTheReason) {
    for (const Unusable& library : unusableLibraries()) {
        SCOPED_TRACE(library.name);
        engine::usb_library::setFileName(library.file);
        auto link = makeLibusbBoardLink();
        link->setPause([](uint32_t) {});
        for (const std::string& outcome : identifyTwice(*link))
            EXPECT_TRUE(hasAll(outcome, library.parts)) << outcome;
        link->close();
    }
}

// Each unusable library in turn while the same board thread runs, then the
// real one: the thread reports every failure and, still looking, loads the
// real library and reports that no board is attached.
TEST_F(LibusbLoading, TheBoardThreadReportsItAndKeepsLooking) {
    const std::vector<Unusable> libraries = unusableLibraries();
    engine::usb_library::setFileName(libraries.front().file);
    BoardSetup setup = sim->setup(*memory);
    setup.makeLink = [] { return makeLibusbBoardLink(); };
    board = std::make_shared<TX_Board>(setup);
    board->start();
    for (const Unusable& library : libraries) {
        SCOPED_TRACE(library.name);
        engine::usb_library::setFileName(library.file);
        ASSERT_TRUE(waitFor([&] { return hasAll(board->errorMessage(), library.parts); })) << board->errorMessage();
        EXPECT_FALSE(board->isConnected());
    }
    engine::usb_library::setFileName(engine::usb_library::kDefaultFileName);
    ASSERT_TRUE(waitFor([&] { return board->errorMessage() == "Game board not found."; })) << board->errorMessage();
}

}  // namespace
}  // namespace board::testing
