#pragma once
// The test bed of the process scripts: a scratch folder and a stand-in
// desktop opener ("xdg-open", first on PATH, which writes its argument count
// and arguments, one a line, to a report file) for a whole suite; and worlds
// that reach them through globals:
//
//   scratch               -- the scratch folder's path (no trailing "/")
//   host_folder           -- the working folder of the test program
//   make_folder(name)     -- makes scratch/<n>/<name> anew (n counts up) and
//                         -- returns its path
//   read_file(path)       -- the file's bytes, or nil
//   opener_report()       -- what the opener last wrote, or nil (and forgets it)
//   poll_until(fn)        -- calls fn() every millisecond until it is true;
//                         -- raises "poll_until: ..." when the limit passes
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lua/world/lua_context.h"

namespace process_lua_test {

class ProcessWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void TearDown() override;

    std::shared_ptr<luaUnit::LuaContext> makeWorld(unsigned mask);
    // Runs a chunk in `world`; "" when it ran to its end, else the error.
    std::string run(const std::string& chunk);

    std::shared_ptr<luaUnit::LuaContext> world;
};

}  // namespace process_lua_test
