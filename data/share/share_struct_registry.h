#pragma once
// The process-wide registry of named maps: every script world reaches the
// same map by its name. Names are only added (by get); none is removed or
// given another map, so a named map and its contents outlive every script
// world and script thread, until the process exits.
#include <map>
#include <memory>
#include <string>

#include "data/share/share_struct_map.h"

namespace vek {

class ShareStructRegistry {
public:
    static ShareStructRegistry& instance();

    // The map registered under the name, made empty and registered when the
    // name is new; look-up and insertion are one step under the store lock,
    // so two threads asking for a new name at once receive the same map.
    std::shared_ptr<ShareStructMap> get(const std::string& name);

private:
    std::map<std::string, std::shared_ptr<ShareStructMap>> _entries;
};

}  // namespace vek
