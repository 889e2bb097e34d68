/*
 * Converts the values of a reply's tree into plain types, throwing qm2::tree_var_cast_error where
 * a value does not fit, and passes error text on to the engine log.
 */
#include "net/backoffice/query_values.h"

#include <cmath>

#include "engine/core/log.h"

namespace vek {

uint32_t asUnsigned32(const qm2::tree_var_t& value) {
    using Kind = qm2::tree_var_t::Kind;
    switch (value.kind()) {
        case Kind::Boolean: return std::get<bool>(value.storage()) ? 1 : 0;
        // The cast wraps modulo 2^32, so a 32-bit -1 reads as 4294967295, while the same -1 held
        // as a 64-bit integer throws below.
        case Kind::Integer32: return static_cast<uint32_t>(std::get<int32_t>(value.storage()));
        case Kind::Integer64: {
            const int64_t number = std::get<int64_t>(value.storage());
            if (number < 0 || number > 0xFFFFFFFFLL)
                throw qm2::tree_var_cast_error("numeric cast");
            return static_cast<uint32_t>(number);
        }
        case Kind::Double: {
            const double number = std::get<double>(value.storage());
            // The range test is negated so that NaN, which fails both comparisons, throws too; 2.5
            // is in range but differs from its truncation 2.
            if (!(number >= 0 && number <= 4294967295.0) || std::trunc(number) != number)
                throw qm2::tree_var_cast_error("numeric cast");
            return static_cast<uint32_t>(number);
        }
        default: throw qm2::tree_var_cast_error("type cast");
    }
}

const qm2::TreeVarMapPtr& asMap(const qm2::tree_var_t& value) {
    if (!value.isMap())
        throw qm2::tree_var_cast_error("type is not map");
    return value.mapPtr();
}

void logError(const std::string& text) { engine::log::error(text); }

}  // namespace vek
