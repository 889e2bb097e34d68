// oxy.memory from one script world to the next: what the encoding can hold
// survives a restart even beside a value it cannot, and scripts may always
// assign it again, also after setting it to nil.
#include <gtest/gtest.h>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// A chain of `levels` tables, each the field `next` of the one before.
constexpr const char* kChain =
    "local function chain(levels)\n"
    "  local top = {}\n"
    "  local at = top\n"
    "  for _ = 2, levels do at.next = {} at = at.next end\n"
    "  return top\n"
    "end\n";

TEST(ProcessMemory, ValueTheEncodingCannotHoldIsDroppedAloneWithAWarningNamingItsKey) {
    struct Case {
        const char* label;
        std::string value;  // what the first world stores under `bad`
    };
    const std::vector<Case> cases = {
        // oxy.memory is the first level: 200 more are one beyond the bound.
        {"nested too deeply", "chain(200)"},
        // A list is written strictly, even where a field would become nil.
        {"function in a list", "{ 1, function() end }"},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        writeScriptTree(folder,
                        std::string(kChain) +
                            "oxy.memory.runs = (oxy.memory.runs or 0) + 1\n"
                            "if oxy.memory.runs == 1 then\n"
                            "  oxy.memory.credits = 250\n"
                            "  oxy.memory.edge = chain(199)\n"
                            "  oxy.memory.bad = " + c.value + "\n"
                            "  oxy.memory.shared = { n = 7 }\n"
                            "  oxy.memory.alias = oxy.memory.shared\n"
                            "  error('restart on purpose')\n"
                            "end\n"
                            "local m = oxy.memory\n"
                            "local levels, at = 0, m.edge\n"
                            "while at do levels = levels + 1 at = at.next end\n"
                            "oxy.log('kept credits=', tostring(m.credits == 250), ' edge=', levels, ' bad=', tostring(m.bad),"
                            " ' shared=', tostring(m.alias == m.shared and m.shared.n))\n"
                            "oxy.Run('_exit')()");
        const ProcessResult r = run(folder, {});
        ASSERT_FALSE(r.timedOut) << c.label;
        EXPECT_EQ(r.exitCode, 0) << c.label << "\n" << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "kept credits=true edge=199 bad=nil shared=7"), 1) << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "warning: oxy.memory.bad not kept: serialize: "), 1) << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "not kept"), 1) << c.label << "\n" << r.out;
    }
}

TEST(ProcessMemory, MemoryCanBeAssignedAgainAfterNilInTheSameWorldAndTheNext) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "local m = oxy.memory\n"
                    "if m == nil then\n"
                    "  oxy.memory = { phase = 'set again' }\n"
                    "  oxy.log('assigned in the next world')\n"
                    "  oxy.Run('config')()\n"
                    "elseif m.phase == 'set again' then\n"
                    "  oxy.log('third world sees ', m.phase)\n"
                    "  oxy.Run('_exit')()\n"
                    "else\n"
                    "  oxy.memory = nil\n"
                    "  oxy.memory = { probe = 1 }\n"
                    "  oxy.log('assigned in the same world: ', oxy.memory.probe)\n"
                    "  oxy.memory = nil\n"
                    "  oxy.Run('config')()\n"
                    "end");
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "assigned in the same world: 1"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "assigned in the next world"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "third world sees set again"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
}

}  // namespace
