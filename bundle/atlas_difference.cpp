/*
 * Rebuilds a description from the names of each binary item of the bundle, ranks it by how many
 * ids differ from the wanted pictures, and words the first difference of the best one. A rebuilt
 * description counts only if its own name, with ".atlas" behind it, hashes back to the key the
 * item is stored under. The check therefore depends on OxyAtlasDesc::name and compiledNameKey
 * agreeing with whatever named the bundle's items.
 */
#include "bundle/atlas_difference.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "bundle/compiled_bundle.h"

namespace bundle {
namespace {

using Pictures = std::map<int32_t, std::string>;

// The ids under which the two hold different pictures, or a picture only one of them has.
std::vector<int32_t> differingIds(const Pictures& a, const Pictures& b) {
    // The set merges both id lists in ascending order and drops repeats, so the first differing id
    // is also the lowest. Ids 1, 2 against 2, 3 are compared as 1, 2, 3.
    std::set<int32_t> ids;
    for (const auto& [id, picture] : a)
        ids.insert(id);
    for (const auto& [id, picture] : b)
        ids.insert(id);
    std::vector<int32_t> differing;
    for (const int32_t id : ids) {
        const auto x = a.find(id);
        const auto y = b.find(id);
        // Both end tests must come before the comparison, which dereferences the two iterators.
        if (x == a.end() || y == b.end() || x->second != y->second)
            differing.push_back(id);
    }
    return differing;
}

std::string quoted(const std::string& picture) { return "'" + picture + "'"; }

}  // namespace

std::string atlasDifference(const CompiledScripts& bundle, const OxyAtlasDesc& wanted) {
    // The nearest atlas: the fewest ids that differ, then the lowest key,
    // so that the same bundle always names the same one.
    std::optional<std::pair<size_t, uint32_t>> best;
    Pictures nearest;
    std::vector<int32_t> differing;
    for (const auto& [key, item] : bundle.items) {
        if (!item || item->kind != kResKindBinary || item->names.empty())
            continue;
        OxyAtlasDesc atlas;
        // The list holds no ids, only an order: names[0] becomes id 1, names[1] id 2.
        for (size_t i = 0; i < item->names.size(); ++i)
            atlas.imagesById[int32_t(i + 1)] = item->names[i];
        // Other binary items may list names too; their keys do not match the name computed from
        // that list, so they drop out here.
        if (compiledNameKey(atlas.name() + ".atlas") != key)
            continue;
        std::vector<int32_t> ids = differingIds(wanted.imagesById, atlas.imagesById);
        const std::pair<size_t, uint32_t> rank{ids.size(), key};
        // Pairs compare the count first and then the key: (1, 900) beats (2, 5), and (1, 40) beats
        // (1, 900). The key has to settle ties because the items sit in an unordered map.
        if (!best || rank < *best) {
            best = rank;
            nearest = std::move(atlas.imagesById);
            differing = std::move(ids);
        }
    }
    // An atlas with exactly the wanted pictures also ends here, since front() below needs at least
    // one differing id.
    if (!best || differing.empty())
        return "";
    const int32_t id = differing.front();
    const auto here = wanted.imagesById.find(id);
    const auto there = nearest.find(id);
    std::string text = "id " + std::to_string(id) + " is ";
    text += here == wanted.imagesById.end() ? "not given here" : quoted(here->second) + " here";
    text += there == nearest.end() ? " and not in the nearest atlas of the bundle"
                                   : ", " + quoted(there->second) + " in the nearest atlas of the bundle";
    text += " (" + std::to_string(nearest.size()) + " pictures; " + std::to_string(differing.size()) +
            (differing.size() == 1 ? " id differs)" : " ids differ)");
    return text;
}

}  // namespace bundle
