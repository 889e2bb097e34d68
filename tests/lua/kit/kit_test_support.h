#pragma once
// A Lua state with a small tree of bound test classes in module "test":
//   Shape (engine object) <- Circle <- Ring, Shape <- Square;
//   Blob derives from Circle but has no binding of its own;
//   Point is a value class, Service a std::shared_ptr service, Note a
//   plain class lent to Lua by pointer, Unbound a class never bound.
// Every class counts its live instances, so that tests see lifetimes.
#include <lua.hpp>

#include <string>

#include "engine/core/object.h"

namespace kit_test {

struct Live {
    static inline int shapes = 0;
    static inline int points = 0;
    static inline int services = 0;
    static inline int guards = 0;  // native frames left by unwinding
};

struct Guard {
    ~Guard() { ++Live::guards; }
};

class Shape : public engine::Object {
public:
    Shape() { ++Live::shapes; }
    ~Shape() override { --Live::shapes; }
    virtual int sides() const { return 0; }
    void setX(float value) { x = value; }
    float getX() const { return x; }
    void setPosition(float px, float py) {
        x = px;
        y = py;
    }
    int id() const { return 7; }
    float x = 0;
    float y = 0;
};

class Circle : public Shape {
public:
    float radius() const { return 2.5f; }
};
class Ring : public Circle {
public:
    float hole() const { return 1.0f; }
};
class Square : public Shape {
public:
    int sides() const override { return 4; }
};
class Blob : public Circle {};

struct Point {
    Point() { ++Live::points; }
    Point(double px, double py) : x(px), y(py) { ++Live::points; }
    Point(const Point& other) : x(other.x), y(other.y) { ++Live::points; }
    ~Point() { --Live::points; }
    double sum() const { return x + y; }
    double x = 0;
    double y = 0;
};

struct Service {
    // The one instance lent to Lua by pointer lives for the process and is
    // not counted.
    explicit Service(bool counted = true) : _counted(counted) {
        if (_counted)
            ++Live::services;
    }
    ~Service() {
        if (_counted)
            --Live::services;
    }
    int calls = 0;

private:
    bool _counted;
};

struct Note {
    std::string text = "lent";
};

struct Unbound {
    virtual ~Unbound() = default;
};

// The classes above in module "test" of `L`, with module functions for the
// argument conversions and errors. With `withSubclasses` false only Shape
// and Circle are bound (a state where the other down-casts are missing).
void bindTestClasses(lua_State* L, bool withSubclasses = true);

// A fresh state with the standard libraries and the test classes.
class KitState {
public:
    explicit KitState(bool withSubclasses = true);
    ~KitState();
    KitState(const KitState&) = delete;
    KitState& operator=(const KitState&) = delete;

    lua_State* L() const { return _L; }

    // Runs a chunk; "" on success, else the error message.
    std::string run(const std::string& code);
    // Evaluates the expression ("return " is prepended) and gives its result
    // through tostring, several results joined with " "; "error: <message>"
    // when it fails. The stack is left as it was.
    std::string eval(const std::string& expression);

    // Closes the state now (the destructor then does nothing).
    void close();

private:
    lua_State* _L;
};

}  // namespace kit_test
