/*
 * Turns script words into enumeration values: both public look-ups share one template that walks
 * the enumeration's table from the front and stops at the first equal name.
 */
#include "engine/particles/particle_names.h"

namespace engine {
namespace {

template <class Id, size_t N>
bool lookUp(const std::array<NamedId<Id>, N>& table, std::string_view name, Id& id) {
    for (const NamedId<Id>& entry : table)
        if (entry.name == name) {
            id = entry.id;
            return true;
        }
    return false;
}

}  // namespace

bool distributionByName(std::string_view name, AreaSpreadDistribution& id) {
    return lookUp(kDistributionNames, name, id);
}

bool insertModeByName(std::string_view name, InsertMode& id) { return lookUp(kInsertModeNames, name, id); }

}  // namespace engine
