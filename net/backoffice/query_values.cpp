#include "net/backoffice/query_values.h"

#include "engine/core/log.h"

namespace vek {

const qm2::TreeVarMapPtr& asMap(const qm2::tree_var_t& value) {
    if (!value.isMap())
        throw qm2::tree_var_cast_error("type is not map");
    return value.mapPtr();
}

void logError(const std::string& text) { engine::log::error(text); }

}  // namespace vek
