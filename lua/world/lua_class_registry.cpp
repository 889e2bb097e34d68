/*
 * Collects class entries and core API installers under one mutex and hands each out in the order a
 * new world needs. Registrations reach the singleton through registerLuaClass, and the
 * parents-first order is computed at the first request after one, then shared as an immutable
 * snapshot. A missing parent therefore shows up when the order is asked for, not when the class is
 * added.
 */
#include "lua/world/lua_class_registry.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace luaUnit {

// With A (parent C), B (no parent) and C (parent B), the first pass defers A and places B and C;
// the second places A, giving B, C, A and a count of 2.
std::vector<LuaClassEntry> orderParentsFirst(const std::map<std::string, LuaClassEntry>& entries, int* passes) {
    std::vector<LuaClassEntry> order;
    order.reserve(entries.size());
    std::set<std::string> placed;
    int passCount = 0;
    bool deferred = true;
    while (deferred) {
        deferred = false;
        ++passCount;
        const size_t placedBefore = placed.size();
        for (const auto& [name, entry] : entries) {
            if (placed.count(name))
                continue;
            if (!entry.parent.empty() && !placed.count(entry.parent)) {
                deferred = true;
                continue;
            }
            placed.insert(name);
            order.push_back(entry);
        }
        // A pass that places nothing while entries wait would repeat forever.
        if (deferred && placed.size() == placedBefore) {
            std::string names;
            for (const auto& [name, entry] : entries) {
                if (!placed.count(name))
                    names += (names.empty() ? "" : ", ") + name + " (parent " + entry.parent + ")";
            }
            throw std::logic_error("class parent not registered: " + names);
        }
    }
    if (passes)
        *passes = passCount;
    return order;
}

LuaClassRegistry& LuaClassRegistry::instance() {
    // Built on the first call, so static initializers of other units can register in whatever
    // order they run.
    static LuaClassRegistry registry;
    return registry;
}

void LuaClassRegistry::add(LuaClassEntry entry) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_entries.count(entry.name))
        throw std::logic_error("class duplicate");
    std::string name = entry.name;
    _entries.emplace(std::move(name), std::move(entry));
    // Drops only the registry's reference; a world still walking the old snapshot keeps it alive.
    _order.reset();
}

std::shared_ptr<const std::vector<LuaClassEntry>> LuaClassRegistry::ordered() {
    // Worlds of other threads may be created at the same time: the order is
    // computed under the lock and handed out as a snapshot.
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_order)
        _order = std::make_shared<const std::vector<LuaClassEntry>>(orderParentsFirst(_entries));
    return _order;
}

void LuaClassRegistry::addCoreApi(CoreApiStep step, const std::string& name, CoreApiInstaller install) {
    std::lock_guard<std::mutex> lock(_mutex);
    // A name must be unique across all steps, not just within its own.
    for (const CoreApiEntry& entry : _coreApi) {
        if (entry.name == name)
            throw std::logic_error("core api duplicate");
    }
    _coreApi.push_back(CoreApiEntry{step, name, std::move(install)});
}

std::vector<CoreApiEntry> LuaClassRegistry::coreApiInOrder() const {
    std::vector<CoreApiEntry> entries;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        entries = _coreApi;
    }
    // Stable, so installers of the same step keep their registration order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CoreApiEntry& a, const CoreApiEntry& b) { return a.step < b.step; });
    return entries;
}

size_t LuaClassRegistry::size() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _entries.size();
}

void registerLuaClass(LuaClassFactory factory, const std::string& name, const std::string& parent, int mask) {
    LuaClassRegistry::instance().add(LuaClassEntry{std::move(factory), name, parent, mask});
}

}  // namespace luaUnit
