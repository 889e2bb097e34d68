// The instance holds the line by a shared pointer: the board, its worker and
// its queues live as long as Lua holds the instance, and the last release
// stops the worker and closes the board.
#include "lua/sas/usb_sas_device_lua.h"

#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/logging.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"
#include "sas/line/usb_sas_frames.h"
#include "sas/line/usb_sas_module.h"

namespace lua::sas {
namespace {

using ::sas::UsbSasDeviceInfo;
using ::sas::UsbSasModule;

// The wait for the first character when the script names none.
constexpr uint8_t kDefaultReceiveWait = 40;

int makeDevice(lua_State* L) {
    // Slot 1 is the class table.
    const std::string serial = lua_isnoneornil(L, 2) ? std::string() : std::string(LuaIntf::checkText(L, 2));
    LuaIntf::LuaValue<std::shared_ptr<UsbSasModule>>::push(L, std::make_shared<UsbSasModule>(serial));
    return 1;
}

// Returns an array of tables, one per board. With no board it returns no value rather than an
// empty table, so a script must test for nil before it takes the length.
int getAvailableDevices(lua_State* L) {
    const std::vector<UsbSasDeviceInfo> devices = UsbSasModule::getAvailableDevices();
    if (devices.empty())
        return 0;
    lua_createtable(L, static_cast<int>(devices.size()), 0);
    for (size_t i = 0; i < devices.size(); ++i) {
        const UsbSasDeviceInfo& d = devices[i];
        lua_createtable(L, 0, 5);
        LuaIntf::setField(L, "path", d.path);
        LuaIntf::setField(L, "serial_number", d.serial_number);
        LuaIntf::setField(L, "release_number", d.release_number);
        LuaIntf::setField(L, "manufacturer_string", d.manufacturer_string);
        LuaIntf::setField(L, "product_string", d.product_string);
        // Lua arrays start at 1, so device 0 is stored at index 1. The call also pops the device's
        // table and leaves the array on top.
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

// Gives the board's three text fields, or no value when the line has no info to give.
int getDeviceInfo(lua_State* L) {
    const std::optional<UsbSasDeviceInfo> info = LuaIntf::CppObject::fetch<UsbSasModule>(L, 1)->getDeviceInfo();
    if (!info)
        return 0;
    lua_createtable(L, 0, 3);
    LuaIntf::setField(L, "serial_number", info->serial_number);
    LuaIntf::setField(L, "manufacturer_string", info->manufacturer_string);
    LuaIntf::setField(L, "product_string", info->product_string);
    return 1;
}

int sendCommand(lua_State* L) {
    // The raw pointer stays good for the whole call, because the instance in slot 1 is on the
    // stack and cannot be collected meanwhile.
    UsbSasModule* line = LuaIntf::CppObject::fetch<UsbSasModule>(L, 1);
    line->sendFrame(LuaIntf::checkText(L, 2));
    // True says that the call to the line came back without an error. It does not say that the
    // characters have left the board.
    lua_pushboolean(L, 1);
    return 1;
}

int sendTxTimeout(lua_State* L) {
    UsbSasModule* line = LuaIntf::CppObject::fetch<UsbSasModule>(L, 1);
    // Keeps the low 32 bits and reads them as signed, so a script may pass 4294967295 for -1.
    line->sendTxTimeout(static_cast<int32_t>(static_cast<uint32_t>(luaL_checkinteger(L, 2))));
    lua_pushboolean(L, 1);
    return 1;
}

int recvTxComplete(lua_State* L) {
    UsbSasModule* line = LuaIntf::CppObject::fetch<UsbSasModule>(L, 1);
    // The wait is cut to its low 8 bits here, not clamped as in receiveWait: 256 becomes 0 and 300
    // becomes 44.
    const auto timeout = static_cast<uint8_t>(luaL_checkinteger(L, 2));
    lua_pushboolean(L, line->recvTxComplete(timeout));
    return 1;
}

// Anything but a number (a numeric string included) waits the default; a
// number outside 0..255 is clamped, and the script is told in the log.
uint8_t receiveWait(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER)
        return kDefaultReceiveWait;
    // The cut to 32 bits comes before the range test. So 300 gives 255 and -5 gives 0, both with a
    // warning, but 4294967296 has already become 0 and passes silently.
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(luaL_checkinteger(L, index)));
    if (value < 0 || value > 255) {
        LOG_WARN << "timeout = " << value << " [0..255]";
        return value < 0 ? 0 : 255;
    }
    return static_cast<uint8_t>(value);
}

int recvCommands(lua_State* L) {
    UsbSasModule* line = LuaIntf::CppObject::fetch<UsbSasModule>(L, 1);
    // The wait argument is worked out before the collecting starts, so an argument error is raised
    // before a character is taken from the line.
    const std::vector<::sas::UsbSasFrame> frames = ::sas::collectUsbSasFrames(*line, receiveWait(L, 2));
    if (frames.empty())
        return 0;
    lua_createtable(L, static_cast<int>(frames.size()), 0);
    for (size_t i = 0; i < frames.size(); ++i) {
        lua_createtable(L, 0, 2);
        LuaIntf::setField(L, "data", frames[i].data);
        LuaIntf::setField(L, "wake", frames[i].wake);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

}  // namespace

void UsbSasDeviceClass::init() {
    // The members that take lua_State read their own arguments and push their own results, which
    // lets them accept a missing argument or return no value. The one typed lambda, connected,
    // leaves both to the kit.
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<UsbSasModule>("UsbSasDevice")
        .addConstructor(&makeDevice)
        .addStaticFunction("getAvailableDevices", &getAvailableDevices)
        .addFunction("connected", [](const UsbSasModule* line) { return line->isConnected(); })
        .addFunction("getDeviceInfo", &getDeviceInfo)
        .addFunction("sendCommand", &sendCommand)
        .addFunction("sendTxTimeout", &sendTxTimeout)
        .addFunction("recvTxComplete", &recvTxComplete)
        .addFunction("recvCommands", &recvCommands)
        .endClass()
        .endModule();
}

}  // namespace lua::sas
