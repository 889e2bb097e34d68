// oxy.HostProcess(command, folder): a command line run by /bin/sh in a
// process group of its own, optionally in a working folder; its id, its exit
// status polled without waiting, and the end of its whole group. The
// child's output goes to the host's own; dropping the value leaves the child
// running (and it is reaped when it ends).
#include "lua/process/host_process_lua.h"

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "engine/process/child_process.h"
#include "engine/process/shell_command.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"

namespace lua::process {
namespace {

using engine::process::ChildProcess;

int makeHostProcess(lua_State* L) {
    // Slot 1 is the class table.
    const std::string command = wholeText(L, 2, "HostProcess: the command");
    const std::string folder = lua_isnoneornil(L, 3) ? std::string() : wholeText(L, 3, "HostProcess: the folder");
    auto child = std::make_shared<ChildProcess>(engine::process::shellCommand(command, folder));
    LuaIntf::LuaValue<std::shared_ptr<ChildProcess>>::push(L, child);
    return 1;
}

int getExitStatus(lua_State* L) {
    const std::optional<int> status = LuaIntf::CppObject::fetch<ChildProcess>(L, 1)->exitStatus();
    if (!status)
        return 0;
    lua_pushinteger(L, *status);
    return 1;
}

// How long a group has to end by the interrupt, as a shell or a program that
// cleans up on it does, before what is left of it is killed.
constexpr std::chrono::milliseconds kInterruptGrace{1000};

int kill(lua_State* L) {
    LuaIntf::CppObject::fetch<ChildProcess>(L, 1)->endGroup(SIGINT, kInterruptGrace);
    return 0;
}

}  // namespace

// A zero byte would end the text early for the system: the child would run,
// or the opener open, something other than what the script gave.
std::string wholeText(lua_State* L, int index, const std::string& what) {
    const std::string_view text = LuaIntf::checkText(L, index);
    if (text.find('\0') != std::string_view::npos)
        LuaIntf::raiseText(L, LuaIntf::ErrorAt::CallerPosition, what + " holds a zero byte");
    return std::string(text);
}

void HostProcessClass::init() {
    bindHostFunctions(state);
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<ChildProcess>("HostProcess")
        .addConstructor(&makeHostProcess)
        .addFunction("getId", [](const ChildProcess* child) { return static_cast<lua_Integer>(child->id()); })
        .addFunction("getExitStatus", &getExitStatus)
        .addFunction("kill", &kill)
        .endClass()
        .endModule();
}

}  // namespace lua::process
