/*
 * Gives engine objects their ids, optional names and a one-line dump, and routes PoolObject
 * allocations to the small block pool. A name string is made only when setName, getName or the
 * copy of a named object needs one, and it lives in a pool block. Ids come from one atomic
 * counter.
 */
#include "engine/core/object.h"

#include <new>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/small_block_pool.h"

namespace engine {
namespace {

std::atomic<std::uint32_t> gObjectIdCounter{0};

std::string* createNameString(const std::string* source) {
    void* block = SmallBlockPool::instance().lockedAllocate(sizeof(std::string));
    try {
        return source ? new (block) std::string(*source) : new (block) std::string();
    } catch (...) {
        // Copying a long name can throw; nothing owns the block yet, so it must go back here.
        SmallBlockPool::instance().lockedRelease(block);
        throw;
    }
}

void destroyNameString(std::string* name) {
    if (!name)
        return;
    name->~basic_string();
    SmallBlockPool::instance().lockedRelease(name);
}

// Plain concatenation: unlike a printf format it cannot fail on odd names.
std::string formatDumpLine(int id, const char* name, const char* type, const std::string& refs) {
    std::string line = "id = " + std::to_string(id);
    line += ", name = '";
    line += name;
    line += "', typeid = '";
    line += type;
    line += "', refs = ";
    line += refs;
    return line;
}

}  // namespace

namespace detail {

// fetch_add returns the old value, hence the + 1. At 4294967295 the sum wraps to 0, which is
// skipped, and the next draw gives 1. Ids above 2147483647 come out negative.
int takeObjectId(std::atomic<std::uint32_t>& counter) {
    std::uint32_t id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    while (id == 0)
        id = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    return static_cast<int>(id);
}

}  // namespace detail

// ---- PoolObject ----

void* PoolObject::operator new(size_t size) { return SmallBlockPool::instance().lockedAllocate(size); }
void* PoolObject::operator new[](size_t size) { return SmallBlockPool::instance().lockedAllocate(size); }
void PoolObject::operator delete(void* block, size_t) noexcept { SmallBlockPool::instance().lockedRelease(block); }
void PoolObject::operator delete[](void* block, size_t) noexcept { SmallBlockPool::instance().lockedRelease(block); }

// The pool is told only a size, so over-aligned types use the global heap; the aligned deletes
// must stay paired with it.
void* PoolObject::operator new(size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
void* PoolObject::operator new[](size_t size, std::align_val_t alignment) { return ::operator new[](size, alignment); }
void PoolObject::operator delete(void* block, size_t, std::align_val_t alignment) noexcept {
    ::operator delete(block, alignment);
}
void PoolObject::operator delete[](void* block, size_t, std::align_val_t alignment) noexcept {
    ::operator delete[](block, alignment);
}

// ---- ObjectBase ----

ObjectBase::ObjectBase(bool assignUniqueId) {
    if (assignUniqueId)
        _id = detail::takeObjectId(gObjectIdCounter);
}

// If copying the name throws, no id has been drawn yet.
ObjectBase::ObjectBase(const ObjectBase& source) : _userData(source._userData) {
    if (source._name)
        _name = createNameString(source._name);
    // A copy is a new object: it never shares the id of its source.
    _id = detail::takeObjectId(gObjectIdCounter);
}

ObjectBase::~ObjectBase() { destroyNameString(_name); }

// Makes an empty string on first use, so getName always has something to refer to. The reference
// holds until releaseName or the destructor.
std::string& ObjectBase::nameString() const {
    if (!_name)
        _name = createNameString(nullptr);
    return *_name;
}

const std::string& ObjectBase::getName() const { return nameString(); }

void ObjectBase::setName(const std::string& text) { nameString() = text; }

// Reads _name directly, so asking creates nothing; without a string even an empty text does not
// match.
bool ObjectBase::isName(const std::string& text) const { return _name && *_name == text; }

bool ObjectBase::isName(const char* text) const {
    if (!_name || !text)
        return false;
    return *_name == text;
}

// The null keeps the destructor from freeing the string twice and lets nameString make a new one.
void ObjectBase::releaseName() {
    destroyNameString(_name);
    _name = nullptr;
}

void ObjectBase::dump(const ObjectBase* object) {
    if (!object) {
        log::error("object dump: no object");
        return;
    }
    // Only engine::Object shows its name and references; a plain ObjectBase shows neither.
    const auto* counted = dynamic_cast<const Object*>(object);
    // Bypasses getName, so dumping an unnamed object allocates no name string.
    const char* name = counted && object->_name ? object->_name->c_str() : "";
    const char* type = typeid(*object).name();
    if (*type == '*')
        ++type;
    const std::string refs = counted ? std::to_string(counted->getRefCounter()) : std::string("-");
    log::messageLine(formatDumpLine(object->_id, name, type, refs));
}

std::list<ObjectBase*>& ObjectBase::trackedObjects() {
    static std::list<ObjectBase*> objects;
    return objects;
}

}  // namespace engine
