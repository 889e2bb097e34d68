#pragma once
// Maps and arrays: containers that own no bytes of their own. A map's span
// runs from where it was made to the allocation top of its last field
// declaration; an array's covers its elements, laid out one after another.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/flat/value_base.h"

namespace flat_memory {

class ValueMap final : public ValueBase {
public:
    using Fields = std::map<std::string, spValue>;

    ValueMap(std::shared_ptr<ItemRoot> root, uint16_t begin);
    ~ValueMap() override;
    ValueKind kind() const override { return ValueKind::Map; }
    // The sum of the fields' sizes, in name order.
    uint32_t layout() override;

    // Adds `value` under `name`, marks it assigned and moves the map's end to
    // the root's allocation top. std::runtime_error "value '<name>' is already
    // assigned" for a value that is a field already, then "value '<name>' is
    // already defined" for a name in use, and "value '<name>' contains its
    // map" for a value that holds this map (a loop would never end).
    void declare(const std::string& name, const spValue& value);
    // Null when there is no such field.
    spValue find(const std::string& name) const;
    const Fields& fields() const { return _fields; }
    // The field after `last` in name order (the first when `last` is null);
    // nothing at the end. Declarations between steps do not disturb it.
    std::optional<std::pair<std::string, spValue>> fieldAfter(const std::string* last) const;

private:
    Fields _fields;
};

class ValueArray final : public ValueBase {
public:
    ValueArray(std::shared_ptr<ItemRoot> root, uint16_t begin);
    ~ValueArray() override;
    ValueKind kind() const override { return ValueKind::Array; }
    uint32_t layout() override;

    // Elements 0 .. count - 1; std::out_of_range past them.
    const spValue& at(size_t index) const { return _items.at(index); }
    size_t count() const { return _items.size(); }
    const std::vector<spValue>& items() const { return _items; }

private:
    friend class ItemRoot;
    std::vector<spValue> _items;
};

}  // namespace flat_memory
