#pragma once
// The named colours that colour arguments accept, by lower-case name.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

// The named colours: lower-case name to 0xRRGGBBAA (alpha 0xFF), 140 entries.
const std::unordered_map<std::string, uint32_t>& namedColors();
// Looks a name up after lowering its ASCII letters; false on a miss.
bool findNamedColor(std::string_view name, uint32_t* rrggbbaa);

}  // namespace engine
