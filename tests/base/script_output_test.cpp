// io.stdout writes to the log (here std::cout, which the test captures):
// what follows the last line end waits for the line's end, flush and
// io.flush hand it on, setvbuf "no" hands on each write, and a file of the
// script's own is written as Lua writes it, without the log.
#include "base/script_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/params_lua_state.h"
#include "tests/support/stdout_capture.h"

namespace {

TEST(ScriptOutput, TheStandardOutputKeepsAnUnfinishedLineUntilItsEndOrAFlush) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vek-script-output-" + std::to_string(::getpid()) + ".txt");
    struct Step {
        std::string chunk;
        const char* out;  // what the step adds to the output
    };
    const std::vector<Step> steps = {
        {"io.write('piece')", ""},
        {"assert(io.stdout:flush())", "piece"},
        {"io.output():write('a') assert(io.flush())", "a"},
        {"assert(io.stdout:setvbuf('no')) io.write('b')", "b"},
        {"io.stdout:write('c', 1, 2.5)", "c12.5"},
        {"assert(io.stdout:setvbuf('line')) io.write('d')", ""},
        {"print('e')", "de\n"},
        {"local f = assert(io.open('" + file.string() +
             "', 'w'))\n"
             "f:setvbuf('no') f:write('own') f:flush()\n"
             "io.output(f) io.write(' file') io.flush() io.output(io.stdout)\n"
             "f:close()",
         ""},
        {"io.write('f') print('g')", "fg\n"},
    };
    base::params::ParamsLuaState world;
    test_support::StdoutCapture capture;
    std::string out;
    for (size_t i = 0; i < steps.size(); ++i) {
        world.runText(steps[i].chunk, "=step");
        out += steps[i].out;
        ASSERT_EQ(capture.text(), out) << "step " << i << ": " << steps[i].chunk;
    }
    std::ifstream written(file);
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_EQ(text.str(), "own file");
    std::filesystem::remove(file);
}

}  // namespace
