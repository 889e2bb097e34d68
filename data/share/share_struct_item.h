#pragma once
// One item of a shared container: nothing, a scalar or a reference to
// another container, so containers nest. The alternatives are in their
// fixed order (ShareStructKind); a container is held by reference and never
// copied by the container operations.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vek {

class ShareStructMap;
class ShareStructVector;
class ShareStructQueue;

enum class ShareStructKind : int { Nil, Integer, Number, Boolean, String, Map, Vector, Queue };

struct ShareStructItem {
    using Value = std::variant<std::monostate, int64_t, double, bool, std::string, std::shared_ptr<ShareStructMap>,
                               std::shared_ptr<ShareStructVector>, std::shared_ptr<ShareStructQueue>>;
    Value value;

    ShareStructKind kind() const { return static_cast<ShareStructKind>(value.index()); }
    bool isContainer() const { return kind() >= ShareStructKind::Map; }
};

// What a container's destructor does with its items that hold containers: a
// nest of any depth is let go of by one loop on the thread where the
// outermost container goes, not by one destructor inside the next. The first
// call on a thread drains; a destructor that runs inside the drain hands its
// items to it.
void releaseContainers(std::vector<ShareStructItem>&& items);

// The items of `items` that hold containers, moved out of it and released
// as above.
template <class Items>
void releaseNestedItems(Items& items) {
    std::vector<ShareStructItem> nested;
    for (ShareStructItem& item : items)
        if (item.isContainer())
            nested.push_back(std::move(item));
    if (!nested.empty())
        releaseContainers(std::move(nested));
}

}  // namespace vek
