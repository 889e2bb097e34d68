/*
 * Builds trees of named fields and indexed elements over a flat image. A map refuses or accepts a
 * field under the image lock, and layout later walks the tree and passes the sum of the children's
 * sizes up to each parent. Both recursive walks, holds and layout, open a NestingGuard at each
 * level.
 */
#include "data/flat/container_values.h"

#include <stdexcept>

#include "data/flat/item_root.h"
#include "data/flat/ring_values.h"

namespace flat_memory {
namespace {

// Whether `target` is `value` or lies anywhere inside it.
bool holds(const ValueBase& value, const ValueBase* target) {
    // Compares addresses, so a different value with equal content does not match.
    if (&value == target)
        return true;
    NestingGuard guard;
    switch (value.kind()) {
    case ValueKind::Map:
        for (const auto& [name, field] : static_cast<const ValueMap&>(value).fields()) {
            if (holds(*field, target))
                return true;
        }
        return false;
    case ValueKind::Array:
        for (const spValue& element : static_cast<const ValueArray&>(value).items()) {
            if (holds(*element, target))
                return true;
        }
        return false;
    case ValueKind::Queue:
        for (const spValue& slot : static_cast<const ValueQueue&>(value).items()) {
            if (holds(*slot, target))
                return true;
        }
        return false;
    // Logs end the walk too: createLog admits scalar slots only, so no map can lie inside one.
    default:
        return false;
    }
}

}  // namespace

ValueMap::ValueMap(std::shared_ptr<ItemRoot> root, uint16_t begin) : ValueBase(std::move(root), begin) {}

ValueMap::~ValueMap() {
    std::vector<spValue> held;
    held.reserve(_fields.size());
    for (auto& field : _fields)
        held.push_back(std::move(field.second));
    releaseValues(std::move(held));
}

uint32_t ValueMap::layout() {
    NestingGuard guard;
    uint32_t size = 0;
    for (const auto& [name, field] : _fields)
        size += field->layout();
    return setSize(size);
}

void ValueMap::declare(const std::string& name, const spValue& value) {
    ImageLock hold(item());
    if (value->isAssigned())
        throw std::runtime_error("value '" + name + "' is already assigned");
    if (_fields.count(name))
        throw std::runtime_error("value '" + name + "' is already defined");
    if (holds(*value, this))
        throw std::runtime_error("value '" + name + "' contains its map");
    // Reached after all three checks, so a refused declaration leaves map and value untouched;
    // marking comes second, so a failed insertion does not leave the value assigned.
    _fields.emplace(name, value);
    value->markAssigned();
    // Takes the root's top, not the value's own end: after strings of 10 and 5 bytes are made from
    // offset 0, declaring the first alone sets the end to 15.
    setEnd(root()->top());
}

spValue ValueMap::find(const std::string& name) const {
    const auto found = _fields.find(name);
    return found == _fields.end() ? nullptr : found->second;
}

std::optional<std::pair<std::string, spValue>> ValueMap::fieldAfter(const std::string* last) const {
    // Searches by name rather than keeping an iterator. With fields a and c and `last` at a, a
    // field b declared meanwhile comes next; one that sorts before `last` is passed over.
    const auto next = last ? _fields.upper_bound(*last) : _fields.begin();
    if (next == _fields.end())
        return std::nullopt;
    return *next;
}

ValueArray::ValueArray(std::shared_ptr<ItemRoot> root, uint16_t begin) : ValueBase(std::move(root), begin) {}

ValueArray::~ValueArray() { releaseValues(std::move(_items)); }

uint32_t ValueArray::layout() {
    NestingGuard guard;
    uint32_t size = 0;
    for (const spValue& element : _items)
        size += element->layout();
    return setSize(size);
}

}  // namespace flat_memory
