#pragma once
// The base of every engine object: pooled storage, an id, an optional name,
// a user-data word, and (for engine::Object) an intrusive reference count.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <new>
#include <string>

namespace engine {

// Storage of derived objects comes from the process-wide small-block pool.
// Pool payloads are 8-byte aligned; a class that asks for more than the
// default new alignment is served by the general heap instead.
class PoolObject {
public:
    static void* operator new(size_t size);
    static void* operator new[](size_t size);
    static void operator delete(void* block, size_t size) noexcept;
    static void operator delete[](void* block, size_t size) noexcept;

    static void* operator new(size_t size, std::align_val_t alignment);
    static void* operator new[](size_t size, std::align_val_t alignment);
    static void operator delete(void* block, size_t size, std::align_val_t alignment) noexcept;
    static void operator delete[](void* block, size_t size, std::align_val_t alignment) noexcept;
};

namespace detail {
// Takes the next object id from a counter. The counter wraps after 2^32 ids
// instead of overflowing; 0 is skipped because it means "no id".
int takeObjectId(std::atomic<std::uint32_t>& counter);
}  // namespace detail

class ObjectBase : public PoolObject {
public:
    explicit ObjectBase(bool assignUniqueId = true);
    ObjectBase(const ObjectBase& source);
    ObjectBase& operator=(const ObjectBase&) = delete;
    virtual ~ObjectBase();

    int getObjectID() const { return _id; }
    void* getUserData() const { return _userData; }
    void setUserData(void* data) { _userData = data; }

    const std::string& getName() const;
    const std::string& obtainName() const { return getName(); }
    void setName(const std::string& text);
    bool isName(const std::string& text) const;
    bool isName(const char* text) const;
    bool hasName() const { return _name != nullptr; }
    void releaseName();

    // Writes "id = ..., name = '...', typeid = '...', refs = ..." to the log.
    static void dump(const ObjectBase* object);
    // Stays empty unless a subsystem fills it; read by texture diagnostics.
    static std::list<ObjectBase*>& trackedObjects();

private:
    std::string& nameString() const;

    // The string object lives in a pool block; only its characters use the heap.
    mutable std::string* _name = nullptr;
    int _id = 0;
    void* _userData = nullptr;
};

class ref_counter {
public:
    ref_counter() = default;
    ref_counter(const ref_counter&) : _ref_counter(0) {}
    ref_counter& operator=(const ref_counter&) = delete;
    virtual ~ref_counter() = default;

    // Atomic, because some objects (HTTP and asynchronous tasks) are held by
    // the main thread and a worker at once and either may drop the last reference.
    void addRef() { _ref_counter.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference and destroys the object when it was the last.
    void releaseRef() {
        if (_ref_counter.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int getRefCounter() const { return _ref_counter.load(std::memory_order_relaxed); }

private:
    std::atomic<int> _ref_counter{0};
};

class Object : public ref_counter, public ObjectBase {
public:
    explicit Object(bool assignUniqueId = true) : ObjectBase(assignUniqueId) {}
    Object(const Object& source) : ref_counter(source), ObjectBase(source) {}
};

// Shares an engine object through its own reference count.
template <class T>
class intrusive_ptr {
public:
    intrusive_ptr() = default;
    intrusive_ptr(T* p) : _p(p) { if (_p) _p->addRef(); }
    intrusive_ptr(const intrusive_ptr& other) : intrusive_ptr(other._p) {}
    template <class U>
    intrusive_ptr(const intrusive_ptr<U>& other) : intrusive_ptr(other.get()) {}
    intrusive_ptr(intrusive_ptr&& other) noexcept : _p(other._p) { other._p = nullptr; }
    ~intrusive_ptr() { if (_p) _p->releaseRef(); }

    intrusive_ptr& operator=(const intrusive_ptr& other) { reset(other._p); return *this; }
    intrusive_ptr& operator=(intrusive_ptr&& other) noexcept {
        if (this != &other) {
            T* old = _p;
            _p = other._p;
            other._p = nullptr;
            if (old) old->releaseRef();
        }
        return *this;
    }
    intrusive_ptr& operator=(T* p) { reset(p); return *this; }

    void reset(T* p = nullptr) {
        if (p) p->addRef();
        T* old = _p;
        _p = p;
        if (old) old->releaseRef();
    }

    T* get() const { return _p; }
    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    explicit operator bool() const { return _p != nullptr; }

private:
    T* _p = nullptr;
};

template <class T, class U>
bool operator==(const intrusive_ptr<T>& a, const intrusive_ptr<U>& b) { return a.get() == b.get(); }
template <class T, class U>
intrusive_ptr<T> static_pointer_cast(const intrusive_ptr<U>& p) { return intrusive_ptr<T>(static_cast<T*>(p.get())); }
template <class T, class U>
intrusive_ptr<T> dynamic_pointer_cast(const intrusive_ptr<U>& p) { return intrusive_ptr<T>(dynamic_cast<T*>(p.get())); }

// Releases the reference held in a pointer slot and clears it; a null slot is left alone.
template <class T>
void releaseRef(T*& slot) {
    if (slot) {
        T* p = slot;
        slot = nullptr;
        p->releaseRef();
    }
}

}  // namespace engine
