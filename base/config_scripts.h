#pragma once
// The command line as the parameter store sees it. The configuration load
// itself is part of VekParams (parse, loadConfig, readScript, resolveMain).
#include <string>

namespace base {

// The arguments after the program name, each followed by one space: one Lua
// chunk of assignments (cfg='config' screenW=800 ). No arguments, the empty text.
// A first argument "." (the mark of a build started by the updater) is left out.
std::string commandLineText(int argc, const char* const* argv);

}  // namespace base
