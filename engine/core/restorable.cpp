#include "engine/core/restorable.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

using EntryList = std::list<Restorable*>;

struct Registry {
    std::mutex mutex;
    EntryList entries;
    // Lists of the passes under way; their entries are outside `entries`
    // while callbacks run, and an entry destroyed meanwhile is nulled there.
    std::vector<EntryList*> passes;
};

Registry& registry() {
    // Never destroyed, so that restorables that are static objects themselves
    // can still leave it during process exit.
    static Registry* instance = new Registry();
    return *instance;
}

bool eraseFirst(EntryList& list, const Restorable* entry) {
    auto found = std::find(list.begin(), list.end(), entry);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

// Takes the registry's entries into a pass list that destruction can reach,
// and lets `onTaken` see them while the lock is still held.
template <class OnTaken>
void beginPass(Registry& reg, EntryList& pass, OnTaken onTaken) {
    std::lock_guard<std::mutex> lock(reg.mutex);
    pass.splice(pass.end(), reg.entries);
    reg.passes.push_back(&pass);
    for (Restorable* entry : pass)
        onTaken(entry);
}

void endPass(Registry& reg, EntryList& pass) {
    reg.passes.erase(std::find(reg.passes.begin(), reg.passes.end(), &pass));
    pass.remove(nullptr);
}

// Runs an operation on every entry of the pass that still exists. The lock is
// not held while it runs, so that the operation may register and unregister.
template <class Operation>
void forEachInPass(Registry& reg, EntryList& pass, Operation operation) {
    for (auto it = pass.begin(); it != pass.end(); ++it) {
        Restorable* entry = nullptr;
        {
            std::lock_guard<std::mutex> lock(reg.mutex);
            entry = *it;
        }
        if (entry)
            operation(entry);
    }
}

}  // namespace

Restorable::~Restorable() {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    // Every occurrence goes, whatever the flags say: a dangling pointer left in
    // the registry would be called at the next context loss.
    reg.entries.remove(this);
    for (EntryList* pass : reg.passes)
        std::replace(pass->begin(), pass->end(), static_cast<Restorable*>(this), static_cast<Restorable*>(nullptr));
}

void Restorable::registerRestore(RestoreCallback callback, void* userData) {
    RestoreCallback replaced;  // destroyed after the lock is released
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (_registered)
        return;
    replaced = std::move(_callback);
    _callback = std::move(callback);
    _userData = userData;
    _registered = true;
    if (!_listed) {
        reg.entries.push_back(this);
        _listed = true;
    }
}

void Restorable::unregisterRestore() {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (!_registered)
        return;
    // During a release-all pass the entry is not in the registry: it keeps its
    // place in the pass and returns to the registry with it.
    if (eraseFirst(reg.entries, this))
        _listed = false;
    _registered = false;
}

void Restorable::restore() {
    // A copy: the callback usually registers this entry again, which replaces
    // the stored callback while it runs.
    RestoreCallback callback = _callback;
    if (callback)
        callback(this, _userData);
}

bool Restorable::isRegistered() const {
    std::lock_guard<std::mutex> lock(registry().mutex);
    return _registered;
}

void* Restorable::getRestoreUserData() const {
    std::lock_guard<std::mutex> lock(registry().mutex);
    return _userData;
}

void Restorable::releaseAll() {
    Registry& reg = registry();
    EntryList pass;
    beginPass(reg, pass, [](Restorable*) {});
    forEachInPass(reg, pass, [](Restorable* entry) { entry->release(); });
    std::lock_guard<std::mutex> lock(reg.mutex);
    endPass(reg, pass);
    // The released entries keep their order; entries registered by the
    // release callbacks stay listed after them.
    reg.entries.splice(reg.entries.begin(), pass);
}

void Restorable::restoreAll() {
    Registry& reg = registry();
    EntryList pass;
    // The entries leave the registry now; only those whose callback registers
    // them again are listed afterwards. An entry whose release did not
    // unregister it must still be able to do so.
    beginPass(reg, pass, [](Restorable* entry) { entry->leaveRegistry(); });
    forEachInPass(reg, pass, [](Restorable* entry) { entry->restore(); });
    std::lock_guard<std::mutex> lock(reg.mutex);
    endPass(reg, pass);
}

void Restorable::clearRegistry() {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    for (Restorable* entry : reg.entries)
        entry->_listed = false;
    reg.entries.clear();
}

bool Restorable::isRegistryEmpty() {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    return reg.entries.empty();
}

const std::list<Restorable*>& Restorable::getRegistry() { return registry().entries; }

}  // namespace engine
