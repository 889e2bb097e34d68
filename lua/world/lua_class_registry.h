#pragma once
// The binding-class registry: every binding unit registers its class from a
// static initializer, before main; each new script world creates, parents
// first, every class whose mask shares a bit with the world's mask.
//
//   static const luaUnit::LuaClassRegistrar<engine__Sprite> registrar("Sprite", "VStyleActor", 2);
//
// A registrar in a static library is only kept when its object file is
// linked: link such libraries whole (vek_lua_script_tests BINDINGS does, and
// the program must too), or the world silently lacks what they register.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lua/world/base_lua_class.h"

namespace luaUnit {

// World masks: the main world and script-thread worlds.
inline constexpr unsigned kMainWorldMask = 2;
inline constexpr unsigned kThreadWorldMask = 8;

using LuaClassFactory = std::function<std::shared_ptr<BaseLuaClass>()>;

struct LuaClassEntry {
    LuaClassFactory factory;
    std::string name;    // unique; the key of LuaContext::findClass
    std::string parent;  // created before this one; empty for none
    int mask = 0;
};

// The entries in creation order: repeated passes in name order, each placing
// the entries whose parent is empty or already placed (earlier in the same
// pass counts). `passes` receives the number of passes. An entry whose parent
// can never be placed (not registered, or a cycle) is refused with
// std::logic_error naming it.
std::vector<LuaClassEntry> orderParentsFirst(const std::map<std::string, LuaClassEntry>& entries, int* passes = nullptr);

class LuaClassRegistry {
public:
    // The process-wide registry, made on first use.
    static LuaClassRegistry& instance();

    // Throws std::logic_error("class duplicate") for a name already
    // registered, leaving the registry unchanged.
    void add(LuaClassEntry entry);

    // The creation order, computed again only after a registration.
    std::shared_ptr<const std::vector<LuaClassEntry>> ordered();

    size_t size() const;

private:
    mutable std::mutex _mutex;
    std::map<std::string, LuaClassEntry> _entries;
    std::shared_ptr<const std::vector<LuaClassEntry>> _order;  // null while not ordered
};

void registerLuaClass(LuaClassFactory factory, const std::string& name, const std::string& parent, int mask);

// A static object of this type registers binding class B.
template <class B>
struct LuaClassRegistrar {
    LuaClassRegistrar(const char* name, const char* parent, int mask) {
        registerLuaClass([] { return std::make_shared<B>(); }, name, parent, mask);
    }
};

}  // namespace luaUnit
