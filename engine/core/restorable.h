#pragma once
// GPU objects die with the OpenGL context. A Restorable is released before the
// context goes and rebuilt by its restore callback once a new context exists.
// A process-wide registry lists the entries that currently hold such a resource.
#include <functional>
#include <list>

namespace engine {

class Restorable {
public:
    using RestoreCallback = std::function<void(Restorable* entry, void* userData)>;

    Restorable() = default;
    // A copy holds no GPU resource yet: it starts unregistered, without a callback.
    Restorable(const Restorable&) : Restorable() {}
    Restorable& operator=(const Restorable&) { return *this; }
    // Leaves the registry, and any release-all or restore-all pass under way.
    virtual ~Restorable();

    // The object that owns this entry, for example the texture itself; may be null.
    virtual void* getRestorableObject() = 0;
    // Frees the GPU resource now.
    virtual void release() = 0;

    // Stores the callback and user data and appends the entry to the registry.
    // An entry that is registered already keeps its earlier callback and data.
    void registerRestore(RestoreCallback callback, void* userData);
    // Removes the entry from the registry; nothing when it is not registered.
    void unregisterRestore();
    // Runs the callback with (this entry, user data); nothing without a callback.
    void restore();
    bool isRegistered() const;
    void* getRestoreUserData() const;

    // Releases every listed entry, in registry order; the registry keeps them,
    // and keeps entries registered during the pass after them.
    static void releaseAll();
    // Restores every listed entry, in registry order. Each leaves the registry
    // and is listed again only when its callback registers it anew.
    static void restoreAll();
    // Empties the registry without touching the entries.
    static void clearRegistry();
    static bool isRegistryEmpty();
    // The registry itself, read without the lock.
    static const std::list<Restorable*>& getRegistry();

private:
    // Clears both flags; the registry's lock is held.
    void leaveRegistry() {
        _listed = false;
        _registered = false;
    }

    RestoreCallback _callback;
    void* _userData = nullptr;
    bool _registered = false;
    // In the registry, or in the list of a release-all pass that goes back into
    // it; keeps an entry from being listed twice.
    bool _listed = false;
};

}  // namespace engine
