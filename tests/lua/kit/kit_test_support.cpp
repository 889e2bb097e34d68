/*
 * Builds the Lua states the kit's tests run in and turns what Lua code does in them into plain
 * strings. A KitState opens a state, loads the standard libraries and then binds the module
 * "test", so its functions and classes are there before the first chunk runs. Both ways of running
 * code load it under the name "=test", call it protected and put the stack back to its former
 * height, which is why expected messages start with "test:1:". The note and the service lent by
 * pointer live at namespace scope and are shared by all states of the process.
 */
#include "tests/lua/kit/kit_test_support.h"

#include <stdexcept>

#include "lua/kit/lua_kit.h"

namespace kit_test {
namespace {

// The values leave a gap between 1 and 4. The function "colour" swaps the two: Blue gives Red, and
// anything else gives Blue.
enum class Colour { Red = 1, Blue = 4 };

// A share from 0 to 100, whose conversion refuses anything else as a
// money amount's does: by throwing std::invalid_argument.
struct Percent {
    lua_Integer value;
};

}  // namespace
}  // namespace kit_test

// This specialisation has to stand before bindTestClasses, whose "split" takes a Percent and so
// needs this conversion. For example split(200, 25) gives 200 * 25 / 100 = 50, in integer
// division.
template <>
struct LuaIntf::LuaValue<kit_test::Percent> {
    static kit_test::Percent get(lua_State* L, int index) {
        // A value that is no integer raises a Lua error here, so the exception below is left for
        // integers out of range.
        const lua_Integer value = luaL_checkinteger(L, index);
        // Both ends belong to the range: 0 and 100 pass, -1 and 101 throw.
        if (value < 0 || value > 100)
            throw std::invalid_argument("bad parameter: 'share'");
        return {value};
    }
};

namespace kit_test {
namespace {

std::string describeRef(const LuaIntf::LuaRef& ref) {
    // An empty reference may have no state, and lua_typename needs one, so this case is answered
    // first. A nil value is not empty and goes on to give "nil".
    if (ref.isEmpty())
        return "empty";
    return lua_typename(ref.state(), ref.type());
}

// A text written through one state stays for the next state in the same process.
Note g_note;
// Passing false keeps this service out of Live::services; otherwise the count would never be zero
// and the lifetime tests, which demand zero before and after each test, would fail.
Service g_borrowedService(false);

}  // namespace

void bindTestClasses(lua_State* L, bool withSubclasses) {
    auto module = LuaIntf::LuaBinding(L).beginModule("test");
    module.addConstant("VERSION", 3)
        .addFunction("int32", [](int value) { return value; })
        .addFunction("u8", [](unsigned char value) { return value; })
        .addFunction("i16", [](short value) { return value; })
        .addFunction("i64", [](long long value) { return value; })
        .addFunction("num", [](double value) { return value; })
        .addFunction("flt", [](float value) { return value; })
        .addFunction("str", [](const std::string& value) { return value; })
        .addFunction("view", [](std::string_view value) { return value.size(); })
        .addFunction("cstr", [](const char* value) { return std::string(value); })
        .addFunction("boolean", [](bool value) { return value; })
        .addFunction("ref", [](LuaIntf::LuaRef value) { return describeRef(value); })
        .addFunction("around",
                     [](int a, LuaIntf::LuaRef middle, int b) { return std::to_string(a + b) + " " + describeRef(middle); })
        .addFunction("withState", [](lua_State* S, int value) { return lua_gettop(S) * 100 + value; })
        .addFunction("raw",
                     [](lua_State* S) -> int {
                         // The argument is worked out before the push, so the count covers only
                         // what the caller passed: raw(7, 8) returns 2 and "raw".
                         lua_pushinteger(S, lua_gettop(S));
                         lua_pushliteral(S, "raw");
                         // Lua takes just the top two values as results; the arguments below them
                         // are dropped.
                         return 2;
                     })
        .addFunction("pair", [](int value) { return std::make_tuple(value, std::string("second"), true); })
        .addFunction("zeroes", [] { return std::string("a\0b", 3); })
        .addFunction("colour", [](Colour value) { return value == Colour::Blue ? Colour::Red : Colour::Blue; })
        .addFunction("nothing", [] {})
        .addFunction("unwind",
                     [](lua_State* S, const std::string& text) -> int {
                         // Its destructor adds to Live::guards only if the error raised on the
                         // next line unwinds this C++ frame, which is what the counter lets a test
                         // observe.
                         Guard guard;
                         // The text goes in as an argument of "%s", so a percent sign in it is not
                         // read as a format.
                         return luaL_error(S, "%s", text.c_str());
                     })
        .addFunction("fail", [](const std::string& text) -> int { throw std::runtime_error(text); })
        .addFunction("failArgument", [](const std::string& text) -> int { throw std::invalid_argument(text); })
        .addFunction("split", [](lua_Integer total, Percent share) { return total * share.value / 100; })
        .addFunction("failLua", [](const std::string& text) -> int { throw LuaIntf::LuaException(text); })
        .addFunction("makeCircle", []() -> Shape* { return new Circle; })
        .addFunction("makeRing", []() -> Shape* { return new Ring; })
        .addFunction("makeSquare", []() -> Shape* { return new Square; })
        .addFunction("makeBlob", []() -> Shape* { return new Blob; })
        .addFunction("makeShape", []() { return engine::intrusive_ptr<Shape>(new Shape); })
        .addFunction("constRing", []() -> const Shape* { return new Ring; })
        .addFunction("asShape", [](Shape* shape) { return shape; })
        .addFunction("sidesOf", [](const Shape& shape) { return shape.sides(); })
        .addFunction("holdShape", [](engine::intrusive_ptr<Shape> shape) { return shape ? shape->getRefCounter() : -1; })
        .addFunction("pointSum", [](Point point) { return point.sum(); })
        .addFunction("newService", [] { return std::make_shared<Service>(); })
        .addFunction("useService",
                     [](std::shared_ptr<Service> service) {
                         ++service->calls;
                         return static_cast<int>(service.use_count());
                     })
        .addFunction("borrowedService", [](lua_State* S) -> int {
            LuaIntf::pushBorrowed(S, &g_borrowedService);
            return 1;
        })
        .addFunction("note", [](lua_State* S) -> int {
            LuaIntf::pushBorrowed(S, &g_note);
            return 1;
        })
        .addFunction("unbound", [](lua_State* S) -> int {
            // Built on the first call and kept until the process ends, so the pointer lent to Lua
            // stays good for every state.
            static Unbound unbound;
            LuaIntf::pushBorrowed(S, &unbound);
            return 1;
        })
        .addFunction("handler",
                     [](lua_State* S) -> int {
                         // A refusal raises an error, so the push below is reached only for a
                         // value that was accepted.
                         LuaIntf::checkHandler(S, 1);
                         lua_pushliteral(S, "taken");
                         return 1;
                     })
        .addFunction("optionalHandler", [](lua_State* S) -> int {
            // Nil and a left-out argument both give an empty reference and so "none"; a value that
            // cannot be called raises an error before anything is pushed.
            lua_pushstring(S, LuaIntf::optionalHandler(S, 1).isEmpty() ? "none" : "taken");
            return 1;
        });

    // Base classes are bound ahead of those that extend them: Shape, then Circle, then Ring. Since
    // sides is virtual, the one binding here gives 4 for a Square and 0 for a plain Shape.
    module.beginClass<Shape>("Shape")
        .addSharedConstructor<>()
        .addChained("setX", &Shape::setX)
        .addFunction("getX", &Shape::getX)
        .addChained("setPosition", &Shape::setPosition)
        .addFunction("sides", &Shape::sides)
        .addProperty("x", &Shape::getX, &Shape::setX)
        .addVariable("y", &Shape::y)
        .addPropertyReadOnly("id", &Shape::id)
        .addFunction("describe", [](const Shape* shape) { return "shape at " + std::to_string(int(shape->x)); })
        .addFunction("grow", [](Shape* shape, float by) { shape->x += by; })
        .addMetaFunction("__tostring", [](const Shape* shape) { return std::string("Shape"); })
        .addFunction("countedSides", [](engine::intrusive_ptr<Shape> shape) { return shape->sides(); })
        .addConstant("KIND", 1)
        .addStaticFunction("twice", [](int value) { return 2 * value; })
        .endClass();
    module.beginExtendClass<Circle, Shape>("Circle")
        .addSharedConstructor<>()
        .addFunction("radius", &Circle::radius)
        .endClass();
    // Without these two, makeRing and makeSquare still return such objects as Shape*, so Lua is
    // handed an object whose real class has no binding in this state.
    if (withSubclasses) {
        module.beginExtendClass<Ring, Circle>("Ring").addSharedConstructor<>().addFunction("hole", &Ring::hole).endClass();
        module.beginExtendClass<Square, Shape>("Square").addSharedConstructor<>().endClass();
    }
    // A Point is held by value: scaled returns a new one and leaves the one it was called on
    // unchanged.
    module.beginClass<Point>("Point")
        .addValueConstructor<double, double>()
        .addVariable("x", &Point::x)
        .addVariable("y", &Point::y)
        .addFunction("sum", &Point::sum)
        .addFunction("scaled", [](const Point* point, double by) { return Point(point->x * by, point->y * by); })
        .endClass();
    // Members that read their object as a holder or from the stack, which
    // take nil for a null object: the kit checks the object before them.
    module.beginClass<Service>("Service")
        .addFunction("calls", [](const Service* service) { return service->calls; })
        .addFunction("sharedCalls", [](std::shared_ptr<Service> service) { return service->calls; })
        .addFunction("rawCalls",
                     [](lua_State* S) -> int {
                         // In s:rawCalls() the object is the first argument, hence index 1.
                         lua_pushinteger(S, LuaIntf::LuaValue<std::shared_ptr<Service>>::get(S, 1)->calls);
                         return 1;
                     })
        .addMetaFunction("__len",
                         [](lua_State* S) -> int {
                             lua_pushinteger(S, LuaIntf::LuaValue<std::shared_ptr<Service>>::get(S, 1)->calls);
                             return 1;
                         })
        // An operator's metamethod takes its operands in their order.
        .addMetaFunction("__add",
                         [](lua_State* S) -> int {
                             // Only the left operand is read, so 5 + service gives 105, while
                             // service + 5 puts the userdata at index 1 and fails the integer
                             // check.
                             lua_pushinteger(S, luaL_checkinteger(S, 1) + 100);
                             return 1;
                         })
        .addProperty("count", [](std::shared_ptr<Service> service) { return service->calls; },
                     [](std::shared_ptr<Service> service, int value) { service->calls = value; })
        .endClass();
    // The same member pointer serves for reading and for writing.
    module.beginClass<Note>("Note").addProperty("text", &Note::text, &Note::text).endClass();
    module.endModule();
}

KitState::KitState(bool withSubclasses) : _L(luaL_newstate()) {
    // run and eval use the state without testing it, so a failed allocation has to stop the
    // construction here.
    if (!_L)
        throw std::runtime_error("no Lua state");
    // eval wraps its expression in calls to table.pack, tostring and table.concat, so it depends
    // on these libraries.
    luaL_openlibs(_L);
    bindTestClasses(_L, withSubclasses);
}

KitState::~KitState() { close(); }

// Clearing the pointer makes a second close, or the destructor after it, do nothing. run and eval
// do not test for null and must not be called afterwards.
void KitState::close() {
    if (_L)
        lua_close(_L);
    _L = nullptr;
}

std::string KitState::run(const std::string& code) {
    const int top = lua_gettop(_L);
    std::string result;
    // A chunk that does not compile is never called. Either failure leaves its error value on top
    // of the stack, where LuaException reads it, so the message must be taken before the stack is
    // cut back.
    if (luaL_loadbuffer(_L, code.data(), code.size(), "=test") != LUA_OK || lua_pcall(_L, 0, 0, 0) != LUA_OK)
        result = LuaIntf::LuaException(_L).what();
    lua_settop(_L, top);
    return result;
}

std::string KitState::eval(const std::string& expression) {
    const int top = lua_gettop(_L);
    const std::string code = "local r = table.pack(" + expression +
                             ") local t = {} for i = 1, r.n do t[i] = tostring(r[i]) end return table.concat(t, ' ')";
    std::string result;
    if (luaL_loadbuffer(_L, code.data(), code.size(), "=test") != LUA_OK || lua_pcall(_L, 0, 1, 0) != LUA_OK)
        result = std::string("error: ") + LuaIntf::LuaException(_L).what();
    else
        result = lua_tostring(_L, -1);
    // The pointer from lua_tostring is good only while the string is on the stack, so the value
    // goes after the copy. That copy ends at the first zero byte.
    lua_settop(_L, top);
    return result;
}

}  // namespace kit_test
