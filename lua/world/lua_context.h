#pragma once
// One script world's Lua context: the state, the binding objects created
// from the registry, the module loader through which every script text is
// read, and the routines that compile and run chunks and script files with
// the host's error reporting.
//
// A world context is made with create (core API, binding classes, panic
// handler); the parameter store's kind is made with the plain constructor
// (standard libraries only).
#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lua/kit/lua_exception.h"
#include "lua/kit/lua_state_holder.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/lua_class_registry.h"

namespace luaUnit {

// Which chunks a run accepts: text only, or text and the dumps this run
// sealed (base/sealed_chunks.h); no other binary chunk loads.
enum class ChunkMode { TextOnly, TextOrBinary };

// What runFile throws when the stop ended its script: an end the operator
// asked for, not the script's error, so nothing was logged. The message is
// the stop's.
class ScriptStopped : public LuaIntf::LuaException {
public:
    ScriptStopped(std::string script, std::string message)
        : LuaIntf::LuaException(std::move(message)), _script(std::move(script)) {}
    const std::string& script() const { return _script; }

private:
    std::string _script;
};

// A run-time error of a script the world ran, as its message handler took it
// where it was raised: Lua's message with its place ("[string \"/x.lua\"]:3:
// attempt to call a nil value (field 'rnadom')") and the traceback from
// there ("stack traceback:" and one tab-indented line per level).
struct ScriptFailure {
    std::string error;
    std::string traceback;
};

class LuaContext : public LuaIntf::LuaContext {
public:
    // (path, name, output text or null) -> whether the script exists; with an
    // output it also receives the script's text.
    using ModuleLoader = std::function<bool(const std::string& path, const std::string& name, std::string* text)>;

    // Throws LuaIntf::LuaException("can not allocate new lua state").
    explicit LuaContext(bool openStdLibs);
    ~LuaContext() override;

    // A world context: the panic handler, then init(mask).
    static std::shared_ptr<LuaContext> create(bool openStdLibs, unsigned mask);

    // The registry's core API entries, then every class of it whose mask
    // shares a bit with `mask`, parents first; init(mask) takes the
    // process-wide registry. A factory or init that throws ends init;
    // the classes made so far stay and are torn down with the context.
    void init(unsigned mask);
    void init(unsigned mask, LuaClassRegistry& registry);

    // Compiles the text (chunk name "") and runs it with one result, which is
    // left on the stack. A compile error writes "load error 1: <message>"
    // and throws LuaIntf::LuaException with Lua's message; a run-time error
    // throws with its message. On failure the stack is left as on entry.
    void runString(const std::string& text, ChunkMode mode = ChunkMode::TextOnly);

    // Reads the script through moduleLoader and runs it with the script error
    // handler; the chunk name is exactly the path. With keepResult the first
    // result stays on top of the stack. Failures, each with one error line:
    // unknown script "load error file: '<path>'" (std::runtime_error of that
    // text), compile error "load error 1: <message>" (LuaIntf::LuaException of
    // the message), run-time error "lua call error: '<path>'"
    // (LuaIntf::LuaException of the traceback) while reportErrors is set,
    // without its line after os.exit or while keptFailure takes the error; with reportErrors clear a failed run
    // returns silently. A script ended by the stop writes nothing and throws
    // ScriptStopped, for the caller to tell at info level what the stop
    // ended. Without a moduleLoader std::bad_function_call. The stack is
    // otherwise unchanged.
    void runFile(const std::string& path, bool keepResult, ChunkMode mode = ChunkMode::TextOrBinary);
    // What runFile does once it has read the script: `text` (a script's text
    // or a compiled chunk of it) is compiled and run as the script `path`,
    // with runFile's error lines and exceptions but for the unknown script.
    void runChunk(const std::string& path, std::string_view text, bool keepResult,
                  ChunkMode mode = ChunkMode::TextOrBinary);

    // The binding object made here under that registry name, or null.
    BaseLuaClass* findClass(const std::string& name) const;
    template <class T>
    T* findClassAs(const std::string& name) const {
        return dynamic_cast<T*>(findClass(name));
    }

    // teardown on every binding object, last created first; findClass finds
    // none of them from then on. The objects themselves are kept until the
    // state has closed: the finalisers that closing runs may still call the
    // functions of a binding, which reach its object (a listener owner that
    // has been torn down refuses a new listener, where a freed one was
    // written over).
    void clearClasses();

    const std::vector<std::pair<std::shared_ptr<BaseLuaClass>, std::string>>& classes() const { return _classes; }

    // The coroutine the script chose for the calls that native code makes
    // into Lua (the listeners of engine events): the thread value at `index`
    // of L, a state of this world; nil or nothing clears the choice. The
    // chosen coroutine is kept referenced until the choice changes, so it
    // cannot be collected while chosen.
    void chooseCoroutine(lua_State* L, int index);
    // Where native code calls a Lua function: the chosen coroutine while it
    // can take a call (not yet started, or waiting in a resume of another
    // coroutine), else the main state. A coroutine that is running, suspended
    // by a yield, finished or failed is not used.
    lua_State* currentState() const;

    // While false the script error handler stays silent and runFile ignores a
    // failed call (a script thread asked to stop).
    bool reportErrors = true;
    // Where set, a run-time error of runFile or runChunk is kept here (the
    // last run's) and written nowhere: neither "Error:…" with its traceback
    // nor "lua call error: '<path>'". The owner of the world writes it in a
    // form of its own (a script thread, one log entry for each failure).
    ScriptFailure* keptFailure = nullptr;
    // Set by the world's os.exit: the terminal is ending at the script's
    // request. From then on the world's failures are the stop's and are not
    // logged, and a script thread's world runs no further script.
    bool scriptEnded = false;
    ModuleLoader moduleLoader;
    // Called by oxy.sleep before every sleep, and after a pause.
    std::function<void()> sleepHook;
    // Where set, oxy.sleep pauses on it instead of sleeping: a script
    // thread's world, whose stop must end the pause at once.
    std::function<void(lua_Integer milliseconds)> pause;

private:
    std::vector<std::pair<std::shared_ptr<BaseLuaClass>, std::string>> _classes;
    std::vector<std::shared_ptr<BaseLuaClass>> _tornDown;  // last created first
    lua_State* _chosenCoroutine = nullptr;
    int _chosenCoroutineRef = LUA_NOREF;
};

}  // namespace luaUnit
