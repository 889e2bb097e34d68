#include "engine/fs/file_name.h"

#include "engine/core/path.h"

namespace engine::file {

bool normalizeName(const char* name, std::string& normalized) {
    normalized.clear();
    if (!name)
        return false;
    // Normalised without a length limit first: a long name whose parent
    // steps bring it back under the limit is still a valid name.
    std::string result = path::normalizeToString(name);
    if (result.size() > kMaxNameLength)
        return false;
    normalized = std::move(result);
    return true;
}

}  // namespace engine::file
