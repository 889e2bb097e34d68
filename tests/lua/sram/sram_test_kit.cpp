/*
 * Gives Lua scripts a way under the board memory: they can read and change bytes of its image, set
 * error states, make the image file fail and check the stored sums. Scripts name a place by region
 * and offset, which placeOf() checks before the image is touched, and each access to the image
 * holds an XMemoryLock. The memory is one object for the whole process, so changes outlast a
 * script. freshMemory() therefore has to run before each script to bring memory, kiosk and engine
 * settings back to a known start.
 */
#include "tests/lua/sram/sram_test_kit.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/params_settings.h"
#include "board/memory/adler32_from_zero.h"
#include "board/memory/memory_layout.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"
#include "engine/core/engine_time.h"
#include "engine/core/touch_calibration.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"
#include "tests/lua/sram/kiosk_test_kit.h"

namespace sram_test {

namespace {

namespace layout = board::layout;

board::XMemory& memory() { return board::XMemory::instance(); }

// The folder of the image file once a script has given the memory one; it
// keeps it for the rest of the process, so the folder is made again before
// every script and removed at the end.
struct ImageFolder {
    std::string path;
    // Runs at the end of the process. The path is empty when no script asked for an image file,
    // and then there is nothing to remove.
    ~ImageFolder() {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
};
ImageFolder g_imageFolder;

void useImageFile() {
    // The folder is made once; later calls open the storage again at the same path.
    if (g_imageFolder.path.empty()) {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/sram_test_XXXXXX";
        if (!mkdtemp(folder))
            throw std::runtime_error("no temporary folder");
        g_imageFolder.path = std::string(folder) + "/";
    }
    memory().openStorage(g_imageFolder.path, base::defaultSlotFileParams());
}

// Takes the folder away, so that the next store of the image fails.
void breakImageFile() { std::filesystem::remove_all(g_imageFolder.path); }
void repairImageFile() {
    // Does nothing when the folder still exists, so it can be called whether or not
    // breakImageFile() ran.
    if (!g_imageFolder.path.empty())
        std::filesystem::create_directories(g_imageFolder.path);
}

layout::Region regionNamed(const std::string& name) {
    if (name == "settings")
        return layout::kSettings;
    if (name == "credit")
        return layout::kCredit;
    if (name == "log")
        return layout::kLog;
    if (name == "game")
        return layout::kGame;
    throw std::invalid_argument("no region '" + name + "'");
}

size_t placeOf(const std::string& region, lua_Integer offset, lua_Integer bytes) {
    const layout::Region r = regionNamed(region);
    if (bytes != 1 && bytes != 2 && bytes != 4)
        throw std::invalid_argument("1, 2 or 4 bytes");
    // Offsets count bytes and start at 1; 0 is refused. In a region of 100 bytes, a 4-byte value
    // fits at 1 to 96, since 96 + 4 is 100. The test for less than 1 comes first, so a negative
    // offset is never converted to a huge unsigned one.
    if (offset < 1 || size_t(offset + bytes) > r.size)
        throw std::invalid_argument("offset outside the region");
    return r.at(size_t(offset));
}

void poke(const std::string& region, lua_Integer offset, lua_Integer bytes, lua_Integer value) {
    // The place is worked out before the lock is taken, so a bad argument throws without ever
    // holding the memory.
    const size_t at = placeOf(region, offset, bytes);
    board::XMemoryLock hold(true);
    // The value is cut to 32 bits and its first bytes are copied, which are the low ones on a
    // little-endian machine: 0x1234 written as 1 byte stores 0x34, and -1 as 4 bytes stores FF FF
    // FF FF.
    const auto v = static_cast<uint32_t>(value);
    std::memcpy(memory().image() + at, &v, size_t(bytes));
}

// The same change under a plain hold: the image differs from what was last
// handed over, so the next committing release saves it.
void stage(const std::string& region, lua_Integer offset, lua_Integer bytes, lua_Integer value) {
    const size_t at = placeOf(region, offset, bytes);
    board::XMemoryLock hold(false);
    const auto v = static_cast<uint32_t>(value);
    std::memcpy(memory().image() + at, &v, size_t(bytes));
}

int memoryError(lua_State* L) {
    const board::MemoryError error = memory().memoryError();
    lua_pushinteger(L, error.code);
    lua_pushstring(L, error.text.c_str());
    // The script receives two results, the code and then the text.
    return 2;
}

lua_Integer peek(const std::string& region, lua_Integer offset, lua_Integer bytes) {
    const size_t at = placeOf(region, offset, bytes);
    board::XMemoryLock hold(false);
    // Starts at zero because a read of 1 or 2 bytes fills just part of it. Values come back
    // unsigned: a byte of FF reads as 255, not as -1.
    uint32_t v = 0;
    std::memcpy(&v, memory().image() + at, size_t(bytes));
    return v;
}

bool checksumsMatch() {
    board::XMemoryLock hold(false);
    const uint8_t* image = memory().image();
    // Each region's sum is computed afresh from its bytes and compared with the one stored in the
    // image; the first mismatch settles the answer.
    for (const layout::Region& r : layout::kRegions) {
        if (board::adler32FromZero({image + r.offset, r.size}) != layout::get<uint32_t>(image, r.sum()))
            return false;
    }
    return true;
}

int engineCalibration(lua_State* L) {
    const engine::TouchCalibration& c = engine::getTouchCalibrationState();
    // Room for six named fields: the two flags and the four bounds.
    lua_createtable(L, 0, 6);
    lua_pushboolean(L, c.swapped);
    lua_setfield(L, -2, "swapped");
    lua_pushboolean(L, c.enabled);
    lua_setfield(L, -2, "enabled");
    const struct {
        const char* name;
        float value;
    } bounds[] = {{"x_min", c.x_min}, {"x_max", c.x_max}, {"y_min", c.y_min}, {"y_max", c.y_max}};
    for (const auto& b : bounds) {
        // The bound widens from float to Lua's number, so a value such as 0.1 comes back close to
        // the script's 0.1 but not equal to it.
        lua_pushnumber(L, b.value);
        lua_setfield(L, -2, b.name);
    }
    return 1;
}

class SramTestKit : public luaUnit::BaseLuaClass {
public:
    void init() override {
        LuaIntf::LuaBinding(state)
            .beginModule("memory_test")
            .addFunction("poke", &poke)
            .addFunction("stage", &stage)
            .addFunction("memoryError", &memoryError)
            .addFunction("peek", &peek)
            .addFunction("logEvent",
                         [](lua_Integer kind, lua_Integer value) {
                             // The casts keep the low bits, so a kind of 257 arrives as 1; scripts
                             // should stay within 0 to 255.
                             memory().logEvent(uint8_t(kind), uint32_t(value));
                         })
            .addFunction("setErrorState",
                         [](lua_Integer code, lua_Integer value) {
                             memory().setErrorState(uint8_t(code), int32_t(value));
                         })
            .addFunction("setMemoryError", [](lua_Integer code) { memory().setMemoryError(uint8_t(code), "", 0); })
            .addFunction("engineCalibration", &engineCalibration)
            .addFunction("timeFactor", [] { return lua_Integer(engine::getTimeFactor()); })
            .addFunction("checksumsMatch", &checksumsMatch)
            .addFunction("useImageFile", &useImageFile)
            .addFunction("breakImageFile", &breakImageFile)
            .addFunction("repairImageFile", &repairImageFile);
    }
};

}  // namespace

void registerSramTestKit(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<SramTestKit>("SramTestKit", "", luaUnit::kMainWorldMask);
    // The kiosk functions come along here, so a test world needs this one call for both kits.
    registerKioskTestKit(registry);
}

void freshMemory() {
    // Drops the kiosk credit and takes the board off the memory before the image is wiped.
    resetKiosk();
    // The script before may have taken the image folder away, and a store would then fail.
    repairImageFile();
    {
        // The braces end this hold before the calls below. It is a plain hold, like the one in
        // stage(), so the wipe itself asks for no commit.
        board::XMemoryLock hold(false);
        std::memset(memory().image(), 0, board::XMemory::kImageSize);
    }
    // The error state is not part of what memset clears here, so it is set back by its own call
    // before the zeroed image is checked.
    memory().setMemoryError(0, "", 0);
    memory().checkImage();
    // Calibration and time factor belong to the engine and not to the memory image, so wiping the
    // image leaves them as the last script set them. They go back to bounds of 0 to 1, calibration
    // off and a factor of 1.
    engine::setTouchCalibration(false, 0.0f, 1.0f, 0.0f, 1.0f);
    engine::enableTouchCalibration(false);
    engine::setTimeFactor(1);
}

}  // namespace sram_test
