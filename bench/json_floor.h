#pragma once
// The floor of the JSON comparison (bench/compare_json): what any coder on
// Lua's C API has to do at the least, without reading or writing any text.
//
// Its toJSON walks every table of the value (each key and value read as a
// coder reads them) and pushes the value's text as a new Lua string, copied
// from a text kept from its first call (which writes it with the terminal's
// writer, and keeps what the terminal's reader finds in it). Its fromJSON
// builds the tables that text decodes to, exactly as the terminal's reader
// builds them (each at its final size, the same keys, values and number
// subtypes), from the events kept: no scanning, no number reading, every
// name and every repeated text pushed from a stack slot made before the
// build, the collector held off as the terminal's reader holds it.
#include <lua.hpp>

namespace bench_json {

// Sets toJSON and fromJSON of the table on top of the stack to the floor's.
void setFloorFunctions(lua_State* L);

}  // namespace bench_json
