#pragma once
// The native wrapper that a bound object's full userdata holds, in one of
// four forms: a copy of a value, a shared engine object (intrusive count),
// a shared service object (std::shared_ptr), or a borrowed pointer.
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

struct lua_State;

namespace LuaIntf {

// Lua aligns userdata memory for its largest scalar type; a wrapper that
// needs more cannot live in a userdata.
inline constexpr std::size_t kUserdataAlignment = alignof(double) > alignof(void*) ? alignof(double) : alignof(void*);

class CppObject {
public:
    virtual ~CppObject() = default;
    CppObject(const CppObject&) = delete;
    CppObject& operator=(const CppObject&) = delete;

    // The native object; its address is the same for every bound class of it.
    void* objectPtr() const { return _object; }

    // True for the two shared forms, which own a reference.
    virtual bool isSharedPtr() const { return false; }

    // The std::shared_ptr owner of a shared service object; empty otherwise.
    virtual std::shared_ptr<void> sharedOwner() const { return {}; }

    // The object of class T (or below it; a read-only one too when
    // `allowConst`) at `index`, else the kit's Lua error. In object_access.h.
    template <class T>
    static T* fetch(lua_State* L, int index, bool allowConst = false);
    // Raises "<expected type> expected, got <type of the value at index>".
    [[noreturn]] static void typeError(lua_State* L, int index, const void* expectedClassKey);

protected:
    explicit CppObject(void* object) : _object(object) {}
    void* _object;
};

template <class T>
class CppObjectValue final : public CppObject {
public:
    template <class... A>
    explicit CppObjectValue(A&&... args) : CppObject(nullptr), _value(std::forward<A>(args)...) {
        _object = &_value;
    }
    T& value() { return _value; }

private:
    T _value;
};

class CppObjectPtr final : public CppObject {
public:
    explicit CppObjectPtr(void* object) : CppObject(object) {}
};

// Ends the wrapper's hold on its object and leaves a released wrapper in its
// place: later uses of the Lua value fail cleanly ("object was released"),
// and releasing it again releases nothing.
inline void releaseInPlace(CppObject* wrapper) {
    wrapper->~CppObject();
    new (wrapper) CppObjectPtr(nullptr);
}

// SP is engine::intrusive_ptr<T> or std::shared_ptr<T>.
template <class SP, class T>
class CppObjectSharedPtr final : public CppObject {
public:
    explicit CppObjectSharedPtr(SP pointer)
        : CppObject(const_cast<std::remove_const_t<T>*>(pointer.get())), _pointer(std::move(pointer)) {}

    bool isSharedPtr() const override { return true; }
    std::shared_ptr<void> sharedOwner() const override {
        if constexpr (std::is_same_v<SP, std::shared_ptr<T>>)
            return std::const_pointer_cast<std::remove_const_t<T>>(_pointer);
        else
            return {};
    }
    const SP& pointer() const { return _pointer; }

private:
    SP _pointer;
};

}  // namespace LuaIntf
