#pragma once
// The script reader of a script world: every script text of the world (the
// scripts the host runs and every module that require loads) comes through
// here, from the compiled bundle or from files.
#include <string>

#include "base/script_source.h"

namespace luaUnit {

// Reads the script `path` from `source`, with its mutex held throughout.
// `path` must be "/"-absolute; an empty path, a relative one, one with a
// ".." segment or a zero byte is refused with the error line
// "bad file name '<path>'". The bundle is asked first; when it lacks the
// script, the file `path` without its "/" is read, unless the source is in
// bundle mode (then the answer is false). `text` may be null to ask only
// whether the script exists; otherwise it receives the script without a
// leading UTF-8 byte-order mark. On false `text` is left alone.
bool readWorldScript(base::ScriptSource& source, const std::string& path, std::string* text);

}  // namespace luaUnit
