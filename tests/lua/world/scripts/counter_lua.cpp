// A small binding class for the script tests, written the way every
// binding unit of the system is: a registration function, a factory and an init that
// reads like a table of names and member pointers.
#include <stdexcept>

#include "engine/core/object.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/lua_class_registry.h"

namespace {

// Two small classes are bound to Lua in module oxy, the second as an extension of the first.
// registerCounterClasses hands their binding classes to the registry, and each init then writes
// its bindings into the state it was given. A C++ exception, a virtual call, a base method reached
// from a derived object, a property, a plain variable and a static function are all there for
// scripts to try.
class Counter : public engine::Object {
public:
    void add(int amount) {
        if (amount < 0)
            throw std::invalid_argument("add: negative amount " + std::to_string(amount) + "%");
        _value += amount;
    }
    int value() const { return _value; }
    void setValue(int value) { _value = value; }
    virtual const char* kind() const { return "counter"; }

private:
    int _value = 0;
};

class StepCounter : public Counter {
public:
    const char* kind() const override { return "step"; }
    // Goes through add, so a negative _step written by a script throws just as a negative amount
    // does.
    void step() { add(_step); }
    int _step = 5;
};

class CounterClass : public luaUnit::BaseLuaClass {
public:
    void init() override {
        // kind is bound once, here; being virtual, it answers "step" for a StepCounter.
        LuaIntf::LuaBinding(state)
            .beginModule("oxy")
            .beginClass<Counter>("Counter")
            .addSharedConstructor<>()
            .addChained("add", &Counter::add)
            .addFunction("kind", &Counter::kind)
            .addProperty("value", &Counter::value, &Counter::setValue)
            .addConstant("LIMIT", 100)
            .addStaticFunction("asCounter", [](Counter* counter) { return counter; })
            .endClass()
            .endModule();
    }
};

class StepCounterClass : public luaUnit::BaseLuaClass {
public:
    void init() override {
        LuaIntf::LuaBinding(state)
            .beginModule("oxy")
            .beginExtendClass<StepCounter, Counter>("StepCounter")
            .addSharedConstructor<>()
            .addChained("step", &StepCounter::step)
            .addVariable("stepSize", &StepCounter::_step)
            .endClass()
            .endModule();
    }
};

}  // namespace

void registerCounterClasses(luaUnit::LuaClassRegistry& registry) {
    // The second argument of addClass is the class's name and the third its base, so "Counter"
    // here must match the base given below.
    registry.addClass<CounterClass>("Counter", "", luaUnit::kMainWorldMask);
    registry.addClass<StepCounterClass>("StepCounter", "Counter", luaUnit::kMainWorldMask);
}
