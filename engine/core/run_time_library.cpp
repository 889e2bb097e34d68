#include "engine/core/run_time_library.h"

#include <dlfcn.h>

namespace engine::run_time_library {
namespace {

std::string loaderError() {
    const char* text = dlerror();
    return text ? text : "no reason given";
}

}  // namespace

void* open(const std::string& file, std::string& error) {
    // Local: the functions are reached through their tables only, and none of
    // them may stand in for a function of the same name elsewhere.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        error = "cannot load \"" + file + "\": " + loaderError();
    return library;
}

void* openIfLoaded(const std::string& file) { return dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL); }

void* find(void* library, const char* name, const std::string& file, std::string& error) {
    dlerror();
    void* address = dlsym(library, name);
    if (!address)
        error = "\"" + file + "\" lacks " + name + ": " + loaderError();
    return address;
}

}  // namespace engine::run_time_library
