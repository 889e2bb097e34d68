#pragma once
// One item of a shared container: nothing, a scalar or a reference to
// another container, so containers nest. The alternatives are in their
// fixed order (ShareStructKind); a container is held by reference and never
// copied by the container operations.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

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
};

}  // namespace vek
