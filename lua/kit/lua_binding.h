#pragma once
// Building modules and classes in a Lua state. A binding reads like a table
// of names and member pointers:
//
//   LuaIntf::LuaBinding(L).beginModule("oxy")
//       .beginExtendClass<engine::Sprite, engine::Actor>("Sprite")
//           .addConstructor(&makeSprite)
//           .addChained("setX", &engine::Sprite::setX)     // returns the object
//           .addFunction("getX", &engine::Sprite::getX)
//           .addProperty("x", &engine::Sprite::getX, &engine::Sprite::setX)
//           .addConstant("KIND", 3)
//       .endClass()
//   .endModule();
//
// A class has three tables, each registered under its own key: the static
// table (stored in the module under the name; statics, constants, the
// constructor "__call"), the class table (metatable of writable objects) and
// the const table (metatable of read-only objects, whose non-const members
// raise the const-access error). Reopening a class reuses its tables. A
// module and a static table list their names to pairs (constants with their
// values); every member checks its object before it runs.
#include <lua.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lua/kit/cpp_function.h"
#include "lua/kit/lua_exception.h"
#include "lua/kit/lua_ref.h"
#include "lua/kit/meta_functions.h"
#include "lua/kit/object_access.h"
#include "lua/kit/stack_value.h"

namespace LuaIntf {

template <class T>
class Class;

namespace detail {

// The finaliser of one table of class T: accepts exactly that table, runs
// the wrapper's destructor and leaves a released wrapper in its place, so
// that a second call (a script calling __gc by hand) releases nothing and
// later uses of the object fail cleanly.
template <class T, bool Const>
int finalizeObject(lua_State* L) {
    CppObject* wrapper = fetchWrapper(L, 1, Const ? constKeyOf<T>() : classKeyOf<T>(), nullptr, true);
    releaseInPlace(wrapper);
    return 0;
}

// "module<oxy.sdl>" gives "oxy.sdl"; a table without a module type gives "".
inline std::string modulePath(lua_State* L, int index) {
    const char* text = typeTextOf(L, index);
    if (!text)
        return {};
    std::string type = text;
    const std::string prefix = "module<";
    if (type.compare(0, prefix.size(), prefix) != 0 || type.back() != '>')
        return {};
    return type.substr(prefix.size(), type.size() - prefix.size() - 1);
}

template <class F>
constexpr bool firstArgumentIsConstObject() {
    using Args = typename CallableTraits<std::decay_t<F>>::Args;
    if constexpr (std::tuple_size_v<Args> == 0) {
        return false;
    } else {
        using First = std::tuple_element_t<0, Args>;
        using Pointee = std::remove_reference_t<std::remove_pointer_t<std::remove_reference_t<First>>>;
        return std::is_const_v<Pointee> && (std::is_pointer_v<std::remove_reference_t<First>> || std::is_reference_v<First>);
    }
}

template <class F>
constexpr bool isMemberPointer() {
    return std::is_member_function_pointer_v<std::decay_t<F>>;
}

// Whether a callable bound as a member fetches its object itself, strictly:
// a member pointer, or a functor whose first parameter is an object (by
// pointer, reference or copy). A raw lua_CFunction, or a first parameter
// that is a holder or a Lua value, would take nil as a null object.
template <class F>
constexpr bool fetchesItsObject() {
    if constexpr (std::is_member_pointer_v<std::decay_t<F>>) {
        return true;
    } else {
        using Args = typename CallableTraits<std::decay_t<F>>::Args;
        if constexpr (std::tuple_size_v<Args> == 0) {
            return false;
        } else {
            using First = BareType<std::tuple_element_t<0, Args>>;
            using Object = std::remove_cv_t<std::remove_pointer_t<First>>;
            return !std::is_same_v<Object, lua_State> && isObjectType<Object>;
        }
    }
}

// The operators whose metamethod Lua calls with the operands in their order
// (2 * v calls v's __mul with 2 first): the object need not be first.
inline bool isOperandPairMetamethod(const char* name) {
    static const char* const names[] = {"__add", "__sub", "__mul", "__div", "__mod", "__pow", "__idiv", "__band",
                                        "__bor", "__bxor", "__shl", "__shr", "__concat", "__eq", "__lt", "__le"};
    for (const char* operatorName : names)
        if (std::string_view(name) == operatorName)
            return true;
    return false;
}

}  // namespace detail

// A member of class T whose callable does not fetch its object itself: the
// object (an object of T or below, read-only or not, not released) is
// checked before the callable runs, so that a script that writes a dot for
// a colon (data.getAnimations()) gets the error that names the member and
// the class ("bad argument #1 to 'getAnimations' (spine.SkeletonData
// expected, got no value)"), never a null object. A callable that fetches
// its object itself does so through getSelf, which raises the same error.
template <class T, class Mode>
struct SelfChecked {
    template <class F>
    static int call(lua_State* L, F& fn) {
        fetchSelfWrapper(L, 1, classKeyOf<T>(), constKeyOf<T>());
        return Mode::call(L, fn);
    }
};

// Pushes a member of T as Mode calls it, checking its object first unless
// the callable does so itself.
template <class T, class Mode, class F>
void pushMember(lua_State* L, F fn, bool objectFirst = true) {
    if constexpr (!detail::fetchesItsObject<F>()) {
        if (objectFirst) {
            pushFunction<SelfChecked<T, Mode>>(L, std::move(fn));
            return;
        }
    }
    pushFunction<Mode>(L, std::move(fn));
}

// A module table (or the globals) being filled.
class Module {
public:
    Module(lua_State* L, LuaRef table, Module* parent) : _state(L), _table(std::move(table)), _parent(parent) {}

    // The module `name` in `parent`: the existing table when the field holds
    // one, else a new module table stored there (raw). A field of another
    // type is refused.
    static LuaRef open(lua_State* L, const LuaRef& parent, const char* name) {
        LuaRef existing = parent.rawget(name);
        if (existing.isTable())
            return existing;
        if (!existing.isNilOrEmpty())
            throw LuaException(std::string("module '") + name + "' is not a table");
        parent.push();
        const int parentIndex = lua_gettop(L);
        std::string path = detail::modulePath(L, parentIndex);
        path = path.empty() ? name : path + "." + name;
        lua_newtable(L);
        detail::setUpKitTable(L, -1, "module<" + path + ">");
        detail::setUpNameWalk(L, -1);
        lua_pushliteral(L, "___parent");
        lua_pushvalue(L, parentIndex);
        lua_rawset(L, -3);
        lua_pushvalue(L, -1);
        lua_setmetatable(L, -2);
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, parentIndex);
        LuaRef result = LuaRef::popFromStack(L);
        lua_pop(L, 1);
        return result;
    }

    lua_State* state() const { return _state; }
    const LuaRef& table() const { return _table; }

    Module beginModule(const char* name) { return Module(_state, open(_state, _table, name), this); }
    Module& endModule() {
        if (!_parent)
            throw LuaException("endModule without an enclosing module");
        return *_parent;
    }

    // Stored with a raw set, so that a later binding of the name replaces it.
    template <class F>
    Module& addFunction(const char* name, F fn) {
        _table.rawsetFunction(name, std::move(fn));
        return *this;
    }

    // A read-only entry of "___getters": scripts read it, assigning raises
    // the read-only error, and pairs lists it with its value.
    template <class V>
    Module& addConstant(const char* name, V value) {
        ensureKitTable();
        _table.push();
        setConstantOnTop(_state, name, std::move(value), typeText());
        return *this;
    }

    // A property through getter V() and setter void(V) (none: read-only).
    template <class G, class S>
    Module& addProperty(const char* name, G getter, S setter) {
        ensureKitTable();
        _table.push();
        pushFunction(_state, [getter](Ignored) { return getter(); });
        detail::setListEntry(_state, -2, "___getters", name);
        using V = std::tuple_element_t<0, typename detail::CallableTraits<std::decay_t<S>>::Args>;
        pushFunction(_state, [setter](Ignored, V value) { setter(std::forward<V>(value)); });
        detail::setListEntry(_state, -2, "___setters", name);
        lua_pop(_state, 1);
        return *this;
    }
    template <class G>
    Module& addPropertyReadOnly(const char* name, G getter) {
        ensureKitTable();
        _table.push();
        pushFunction(_state, [getter](Ignored) { return getter(); });
        detail::setListEntry(_state, -2, "___getters", name);
        detail::pushNamedStub(_state, &detail::readOnlyError, typeText() + "." + name);
        detail::setListEntry(_state, -2, "___setters", name);
        lua_pop(_state, 1);
        return *this;
    }

    // A plain field that scripts may assign at any time. A module refuses
    // new fields, so without this a field set to nil could never be set
    // again; the assignment to the absent field is stored raw instead.
    Module& addAssignableField(const char* name) {
        ensureKitTable();
        _table.push();
        pushFunction(_state, [key = std::string(name)](lua_State* L) -> int {
            luaL_checktype(L, 1, LUA_TTABLE);
            lua_settop(L, 2);
            lua_pushlstring(L, key.data(), key.size());
            lua_insert(L, 2);
            lua_rawset(L, 1);
            return 0;
        });
        detail::setListEntry(_state, -2, "___setters", name);
        lua_pop(_state, 1);
        return *this;
    }

    template <class T>
    Class<T> beginClass(const char* name);
    template <class T, class Parent>
    Class<T> beginExtendClass(const char* name);

    std::string typeText() const {
        _table.push();
        const char* text = detail::typeTextOf(_state, -1);
        std::string result = text ? text : "";
        lua_pop(_state, 1);
        return result;
    }
    std::string path() const {
        _table.push();
        std::string result = detail::modulePath(_state, -1);
        lua_pop(_state, 1);
        return result;
    }

private:
    template <class>
    friend class Class;

    // The entries of a constant in the kit table on top of the stack, which
    // it pops: a getter of the value and a setter that raises the read-only
    // error of "<typeText>.<name>". Module::addConstant and
    // Class::addConstant differ only in the table they push.
    template <class V>
    static void setConstantOnTop(lua_State* L, const char* name, V value, const std::string& typeText) {
        pushFunction(L, [value](Ignored) { return value; });
        detail::setListEntry(L, -2, "___getters", name);
        detail::pushNamedStub(L, &detail::readOnlyError, typeText + "." + name);
        detail::setListEntry(L, -2, "___setters", name);
        lua_pop(L, 1);
    }

    // A plain table that was found in place of a module gets the kit's
    // fields when a constant or property needs them; its own fields stay.
    void ensureKitTable() {
        _table.push();
        const bool kit = detail::typeTextOf(_state, -1) != nullptr;
        if (!kit) {
            if (lua_getmetatable(_state, -1)) {
                lua_pop(_state, 2);
                throw LuaException("table with a foreign metatable cannot hold properties");
            }
            const std::string name = "module<table>";
            detail::setUpKitTable(_state, -1, name);
            detail::setUpNameWalk(_state, -1);
            lua_pushvalue(_state, -1);
            lua_setmetatable(_state, -2);
        }
        lua_pop(_state, 1);
    }

    lua_State* _state;
    LuaRef _table;
    Module* _parent;
};

// The entry point: modules under the globals.
class LuaBinding : public Module {
public:
    explicit LuaBinding(lua_State* L) : Module(L, LuaRef::globals(L), nullptr) {}
};

template <class T>
class Class {
public:
    Class(Module& module, const char* name) : _module(module), _state(module.state()), _name(name) {}

    lua_State* state() const { return _state; }
    // "class<oxy.Actor>".
    const std::string& typeText() const { return _typeText; }

    // A method: a member function pointer (object from slot 1), or a functor
    // whose first parameter is the object. Non-const methods raise the
    // const-access error on read-only objects.
    template <class F>
    Class& addFunction(const char* name, F fn) {
        return addMethod<false>(name, std::move(fn));
    }
    // A method that returns its object, so that calls chain.
    template <class F>
    Class& addChained(const char* name, F fn) {
        return addMethod<true>(name, std::move(fn));
    }
    // A method named like a metamethod ("__tostring", "__eq", "__len", ...)
    // takes over that operation.
    template <class F>
    Class& addMetaFunction(const char* name, F fn) {
        return addFunction(name, std::move(fn));
    }

    // Arguments from slot 1 of the call on the static table.
    template <class F>
    Class& addStaticFunction(const char* name, F fn) {
        pushTable(staticKeyOf<T>());
        lua_pushstring(_state, name);
        pushFunction<CallMode<1>>(_state, std::move(fn));
        lua_rawset(_state, -3);
        lua_pop(_state, 1);
        return *this;
    }

    // "__call" of the static table: arguments from slot 2 (slot 1 is the
    // static table); the callable's result is pushed as usual.
    template <class F>
    Class& addConstructor(F factory) {
        pushTable(staticKeyOf<T>());
        lua_pushliteral(_state, "__call");
        pushFunction<CallMode<2>>(_state, std::move(factory));
        lua_rawset(_state, -3);
        lua_pop(_state, 1);
        return *this;
    }
    // A constructor that makes a copy held by value.
    template <class... A>
    Class& addValueConstructor() {
        return addConstructor([](A... args) { return T(std::forward<A>(args)...); });
    }
    // A constructor that makes a shared object: an engine object held by its
    // own count, anything else by std::shared_ptr.
    template <class... A>
    Class& addSharedConstructor() {
        if constexpr (RefCounted<T>)
            return addConstructor([](A... args) { return engine::intrusive_ptr<T>(new T(std::forward<A>(args)...)); });
        else
            return addConstructor([](A... args) { return std::make_shared<T>(std::forward<A>(args)...); });
    }

    // Properties. A getter is a data member pointer, a const member function
    // or a functor taking the object; a setter a member function taking the
    // value or a functor taking the object and the value.
    template <class G, class S>
    Class& addProperty(const char* name, G getter, S setter) {
        addGetter(name, getter);
        addSetter(name, setter);
        return *this;
    }
    template <class G>
    Class& addPropertyReadOnly(const char* name, G getter) {
        addGetter(name, getter);
        addReadOnlySetter(classKeyOf<T>(), _typeText, name);
        addReadOnlySetter(constKeyOf<T>(), "const_" + _typeText, name);
        return *this;
    }
    // A data member, readable and writable.
    template <class V>
    Class& addVariable(const char* name, V T::*member) {
        return addProperty(name, member, member);
    }

    // A read-only constant of the static table (oxy.N.NAME).
    template <class V>
    Class& addConstant(const char* name, V value) {
        pushTable(staticKeyOf<T>());
        Module::setConstantOnTop(_state, name, std::move(value), staticTypeText());
        return *this;
    }
    // A property of the static table through getter V() and setter void(V).
    template <class G, class S>
    Class& addStaticProperty(const char* name, G getter, S setter) {
        pushTable(staticKeyOf<T>());
        pushFunction(_state, [getter](Ignored) { return getter(); });
        detail::setListEntry(_state, -2, "___getters", name);
        using V = std::tuple_element_t<0, typename detail::CallableTraits<std::decay_t<S>>::Args>;
        pushFunction(_state, [setter](Ignored, V value) { setter(std::forward<V>(value)); });
        detail::setListEntry(_state, -2, "___setters", name);
        lua_pop(_state, 1);
        return *this;
    }

    Module& endClass() { return _module; }

    // Used by Module: makes or reopens the tables.
    void open(void* parentClassKey, void* parentConstKey, void* parentStaticKey, bool registerCast,
              DowncastTest classTest, DowncastTest constTest);

private:
    std::string staticTypeText() const { return "static_" + _typeText; }

    void pushTable(void* key) const {
        if (lua_rawgetp(_state, LUA_REGISTRYINDEX, key) != LUA_TTABLE) {
            lua_pop(_state, 1);
            throw LuaException(kUnknownClassText);
        }
    }

    template <bool Chain, class F>
    Class& addMethod(const char* name, F fn) {
        constexpr bool member = detail::isMemberPointer<F>();
        constexpr bool isConst = [] {
            if constexpr (member)
                return detail::CallableTraits<std::decay_t<F>>::isConst;
            else
                return detail::firstArgumentIsConstObject<F>();
        }();
        using Mode = std::conditional_t<member, CallMode<2, false, Chain>, CallMode<1, true, Chain>>;
        const bool objectFirst = !detail::isOperandPairMetamethod(name);
        // A const member is one function in both tables.
        pushMember<T, Mode>(_state, std::move(fn), objectFirst);
        pushTable(constKeyOf<T>());
        lua_pushstring(_state, name);
        if constexpr (isConst)
            lua_pushvalue(_state, -3);
        else
            detail::pushNamedStub(_state, &detail::constAccessError, _typeText + "." + name);
        lua_rawset(_state, -3);
        lua_pop(_state, 1);

        pushTable(classKeyOf<T>());
        lua_pushstring(_state, name);
        lua_pushvalue(_state, -3);
        lua_rawset(_state, -3);
        lua_pop(_state, 2);
        return *this;
    }

    template <class G>
    void addGetter(const char* name, G getter) {
        if constexpr (std::is_member_object_pointer_v<G>) {
            auto read = [getter](const T* self) -> decltype(auto) { return self->*getter; };
            addGetterFunction<CallMode<1, true>>(name, read);
        } else if constexpr (std::is_member_function_pointer_v<G>) {
            addGetterFunction<CallMode<2>>(name, getter);
        } else {
            addGetterFunction<CallMode<1, true>>(name, getter);
        }
    }

    // One function in the getter lists of both tables.
    template <class Mode, class F>
    void addGetterFunction(const char* name, F fn) {
        pushMember<T, Mode>(_state, std::move(fn));
        for (void* key : {classKeyOf<T>(), constKeyOf<T>()}) {
            pushTable(key);
            lua_pushvalue(_state, -2);
            detail::setListEntry(_state, -2, "___getters", name);
            lua_pop(_state, 1);
        }
        lua_pop(_state, 1);
    }

    template <class S>
    void addSetter(const char* name, S setter) {
        pushTable(classKeyOf<T>());
        if constexpr (std::is_member_object_pointer_v<S>) {
            using V = std::remove_reference_t<decltype(std::declval<T&>().*setter)>;
            pushFunction<CallMode<1, true>>(_state, [setter](T* self, V value) { self->*setter = std::move(value); });
        } else if constexpr (std::is_member_function_pointer_v<S>) {
            pushFunction<CallMode<2>>(_state, setter);
        } else {
            pushMember<T, CallMode<1, true>>(_state, setter);
        }
        detail::setListEntry(_state, -2, "___setters", name);
        lua_pop(_state, 1);
        // Read-only objects may not be changed.
        addReadOnlySetter(constKeyOf<T>(), "const_" + _typeText, name);
    }

    void addReadOnlySetter(void* key, const std::string& tableText, const char* name) {
        pushTable(key);
        detail::pushNamedStub(_state, &detail::readOnlyError, tableText + "." + name);
        detail::setListEntry(_state, -2, "___setters", name);
        lua_pop(_state, 1);
    }

    Module& _module;
    lua_State* _state;
    std::string _name;
    std::string _typeText;
};

// Makes the table under `key` extend the one under `parent`. A class has
// one parent in every state: a second, different one is refused.
inline void extendKey(void* key, void* parent) {
    const TableKey* expected = nullptr;
    auto& link = static_cast<TableKey*>(key)->parent;
    if (!link.compare_exchange_strong(expected, tableKey(parent), std::memory_order_relaxed) && expected != parent)
        throw LuaException("a class extends one class only");
}

template <class T>
void Class<T>::open(void* parentClassKey, void* parentConstKey, void* parentStaticKey, bool registerCast,
                    DowncastTest classTest, DowncastTest constTest) {
    lua_State* L = _state;
    const std::string path = _module.path();
    _typeText = "class<" + (path.empty() ? _name : path + "." + _name) + ">";

    if (lua_rawgetp(L, LUA_REGISTRYINDEX, staticKeyOf<T>()) == LUA_TTABLE) {
        // Already built in this state: reuse the tables, read the name back.
        lua_pushliteral(L, "___class");
        lua_rawget(L, -2);
        if (const char* text = detail::typeTextOf(L, -1))
            _typeText = text;
        lua_pop(L, 1);
        _module.table().push();
        lua_pushstring(L, _name.c_str());
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pop(L, 2);
        return;
    }
    lua_pop(L, 1);
    if (parentClassKey) {
        for (void* key : {parentClassKey, parentConstKey, parentStaticKey}) {
            if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) != LUA_TTABLE) {
                lua_pop(L, 1);
                throw LuaException(kUnknownClassText);
            }
            lua_pop(L, 1);
        }
        // What an object's class check walks: the parents, kept where no
        // script reaches, the same for every state.
        extendKey(classKeyOf<T>(), parentClassKey);
        extendKey(constKeyOf<T>(), parentConstKey);
    }

    const std::pair<void*, std::string> tables[] = {
        {staticKeyOf<T>(), "static_" + _typeText}, {classKeyOf<T>(), _typeText}, {constKeyOf<T>(), "const_" + _typeText}};
    void* parents[] = {parentStaticKey, parentClassKey, parentConstKey};
    for (int i = 0; i < 3; ++i) {
        lua_newtable(L);
        detail::setUpKitTable(L, -1, tables[i].second);
        if (i == 0)
            detail::setUpNameWalk(L, -1);
        if (parents[i]) {
            lua_pushliteral(L, "___super");
            lua_rawgetp(L, LUA_REGISTRYINDEX, parents[i]);
            lua_rawset(L, -3);
        }
        lua_rawsetp(L, LUA_REGISTRYINDEX, tables[i].first);
    }

    // Class and const tables: finalisers.
    lua_rawgetp(L, LUA_REGISTRYINDEX, classKeyOf<T>());
    lua_pushliteral(L, "__gc");
    lua_pushcfunction(L, (&detail::finalizeObject<T, false>));
    lua_rawset(L, -3);
    lua_pop(L, 1);
    lua_rawgetp(L, LUA_REGISTRYINDEX, constKeyOf<T>());
    lua_pushliteral(L, "__gc");
    lua_pushcfunction(L, (&detail::finalizeObject<T, true>));
    lua_rawset(L, -3);
    lua_pop(L, 1);

    // Static table: its own metatable, links to the other two and the module.
    lua_rawgetp(L, LUA_REGISTRYINDEX, staticKeyOf<T>());
    const int staticTable = lua_gettop(L);
    lua_pushliteral(L, "___class");
    lua_rawgetp(L, LUA_REGISTRYINDEX, classKeyOf<T>());
    lua_rawset(L, staticTable);
    lua_pushliteral(L, "___const");
    lua_rawgetp(L, LUA_REGISTRYINDEX, constKeyOf<T>());
    lua_rawset(L, staticTable);
    lua_pushliteral(L, "___parent");
    _module.table().pushTo(L);
    lua_rawset(L, staticTable);
    lua_pushvalue(L, staticTable);
    lua_setmetatable(L, staticTable);
    _module.table().pushTo(L);
    lua_pushstring(L, _name.c_str());
    lua_pushvalue(L, staticTable);
    lua_rawset(L, -3);
    lua_pop(L, 2);

    if (registerCast)
        registerDowncast(L, parentClassKey, parentConstKey, classTest, constTest);
}

template <class T>
Class<T> Module::beginClass(const char* name) {
    Class<T> result(*this, name);
    result.open(nullptr, nullptr, nullptr, false, nullptr, nullptr);
    return result;
}

template <class T, class Parent>
Class<T> Module::beginExtendClass(const char* name) {
    static_assert(std::is_base_of_v<Parent, T>, "a bound class extends a base class of its own");
    Class<T> result(*this, name);
    if constexpr (std::is_polymorphic_v<Parent>) {
        result.open(classKeyOf<Parent>(), constKeyOf<Parent>(), staticKeyOf<Parent>(), true,
                    &downcastTest<T, Parent, false>, &downcastTest<T, Parent, true>);
    } else {
        result.open(classKeyOf<Parent>(), constKeyOf<Parent>(), staticKeyOf<Parent>(), false, nullptr, nullptr);
    }
    return result;
}

}  // namespace LuaIntf
