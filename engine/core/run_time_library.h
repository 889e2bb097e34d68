#pragma once
// Libraries opened when first needed instead of by the dynamic loader before
// main: a library that only one subsystem calls, and that pulls in libraries
// of its own, costs the process's start milliseconds of mapping and
// relocation even when nothing calls it. Each such subsystem keeps one table
// of the functions it calls and fills it through `open` and `resolve`.
#include <string>

namespace engine::run_time_library {

// Opens the file for the life of the process (never closed: libraries such as
// OpenSSL leave exit handlers behind). Null when it cannot be opened, with the
// file's name and the loader's own text in `error`.
void* open(const std::string& file, std::string& error);

// The file when some part of the process has loaded it already, else null
// (never loads it).
void* openIfLoaded(const std::string& file);

// The address of `name` in an opened library (or one it brought in), or null
// with the file's name, the missing name and the loader's text in `error`.
void* find(void* library, const char* name, const std::string& file, std::string& error);

// Fills one function pointer of a table; false, with the reason, when the
// library lacks the function.
template <class Pointer>
bool resolve(void* library, const char* name, Pointer& slot, const std::string& file, std::string& error) {
    void* address = find(library, name, file, error);
    if (!address)
        return false;
    slot = reinterpret_cast<Pointer>(address);
    return true;
}

}  // namespace engine::run_time_library
