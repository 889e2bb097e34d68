#pragma once
// The registry of the terminal link's clients or servers: one object per
// name, for every script world of the process.
#include <map>
#include <memory>
#include <string>

namespace vek::int_network {

template <class Link>
using NamedRegistry = std::map<std::string, std::shared_ptr<Link>>;

// The object registered under the name, built with it (its lines name it)
// and entered when the name is new. Built before it is entered: one that cannot be built (no descriptor
// left for its I/O context) throws and leaves no empty entry for the
// registry's users to meet.
template <class Link>
std::shared_ptr<Link> findOrBuild(NamedRegistry<Link>& registry, const std::string& name) {
    if (const auto found = registry.find(name); found != registry.end())
        return found->second;
    auto built = std::make_shared<Link>(name);
    registry.emplace(name, built);
    return built;
}

}  // namespace vek::int_network
