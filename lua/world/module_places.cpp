#include "lua/world/module_places.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "base/script_paths.h"

namespace luaUnit {
namespace {

bool isAbsoluteName(const std::string& name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }

void addOnce(std::vector<std::string>& places, std::string place) {
    if (std::find(places.begin(), places.end(), place) == places.end())
        places.push_back(std::move(place));
}

// `name` with the dots of its segments as "/"; "." and ".." segments keep
// their meaning ("../pl.List" is "../pl/List").
std::string dotsAsFolders(const std::string& name) {
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::string result;
    bool first = true;
    for (std::string segment : splitPath(std::string_view(slashed))) {
        if (segment != "." && segment != "..")
            std::replace(segment.begin(), segment.end(), '.', '/');
        result += (first ? "" : "/") + segment;
        first = false;
    }
    return result;
}

}  // namespace

std::vector<std::string> modulePlaces(lua_State* L, const std::string& name) {
    std::vector<std::string> places{resolvePath(L, name, true, 0)};
    const std::string dotted = dotsAsFolders(name);
    const std::string forms[] = {name, dotted, dotted + "/init"};
    // An absolute name carries its folder; "" joins it as it is.
    const std::vector<std::string> folders =
        isAbsoluteName(name) ? std::vector<std::string>{""}
                             : std::vector<std::string>{resolvePath(L, "", true, 0), "/"};
    for (const std::string& folder : folders) {
        for (const std::string& form : forms) {
            try {
                addOnce(places, resolvePath(nullptr, folder + "/" + form, true, 0));
            } catch (const std::logic_error&) {
                // Above the top from here: no place.
            }
        }
    }
    return places;
}

}  // namespace luaUnit
