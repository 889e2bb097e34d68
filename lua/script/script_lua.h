#pragma once
// Hooks the script utilities into every script world: the global utf8 module
// as a core API piece, and the binding classes of qm_game and crypto in the
// binding-class registry.

namespace script_bindings {

// Registry names and masks of the binding classes registered by this unit.
struct Registration {
    const char* name;
    int mask;
};
// Null-terminated list; referencing it also keeps the registrars in a static link.
const Registration* registrations();

}  // namespace script_bindings
