// The sram page's advice for a game's own figures of what was played and
// won (docs/lua-api.md, "What the figures are"): its example, run in a
// terminal, books a bet and a win, and the next process finds the game's
// figures as the last one left them, beside the accounting memory's credit.
#include <gtest/gtest.h>

#include "tests/app/process_runner.h"
#include "tests/support/manual_blocks.h"

namespace {

using namespace process_test;

TEST(ProcessGameFigures, ThePagesExampleKeepsPlayedAndWonFromOneProcessToTheNext) {
    WorkFolder folder;
    writeScriptTree(folder, "assert(sram.loaded(), 'the accounting memory is loaded')\n"
                            "assert(sram.incCredit(100, sram.CreditFrom.bill))\n" +
                                test_support::manualBlock("lua-api.md", "game-figures") +
                                "\noxy.log('game figures: credit ', sram.getCredit(), ', played ', figures.played, "
                                "', won ', figures.won)\n"
                                "oxy.Run('_exit')()");
    for (const char* after : {"credit 110, played 10, won 20", "credit 220, played 20, won 40"}) {
        const ProcessResult r = run(folder, {});
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.out, std::string("game figures: ") + after), 1) << after << "\n" << r.out;
        EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
    }
}

}  // namespace
