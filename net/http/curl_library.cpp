/*
 * Loads libcurl at run time and keeps a table of its functions. setFileName chooses the library
 * for the next load; load opens it, looks up each listed symbol and stores the table that
 * functions hands out, so a load has to succeed before the entries are called.
 */
#include "net/http/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace engine::curl_library {
namespace {

std::mutex fileNameMutex;
std::string libraryFileName = kDefaultFileName;

// Written by a load on the worker thread; read on that thread only.
Functions loaded;

std::string loaderError() {
    const char* text = dlerror();
    return text ? text : "no reason given";
}

template <class Pointer>
bool resolve(void* library, const char* name, Pointer& slot, const std::string& file, std::string& error) {
    // Clears an older error, so that the text read after a failed dlsym belongs to this lookup.
    dlerror();
    void* address = dlsym(library, name);
    if (!address) {
        error = "\"" + file + "\" lacks " + name + ": " + loaderError();
        return false;
    }
    slot = reinterpret_cast<Pointer>(address);
    return true;
}

}  // namespace

void setFileName(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(fileNameMutex);
    libraryFileName = fileName;
}

std::string fileName() {
    std::lock_guard<std::mutex> lock(fileNameMutex);
    return libraryFileName;
}

bool load(std::string& error) {
    const std::string file = fileName();
    // Never closed (see the header); opening it again only counts up.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        error = "cannot load \"" + file + "\": " + loaderError();
        return false;
    }
    // Filled locally first: if one symbol is missing, load returns false and the table of an
    // earlier load stays whole.
    Functions table;
#define VEK_CURL_RESOLVE(name)                                       \
    if (!resolve(library, "curl_" #name, table.name, file, error)) \
        return false;
    VEK_CURL_FUNCTIONS(VEK_CURL_RESOLVE)
#undef VEK_CURL_RESOLVE
    loaded = table;
    return true;
}

const Functions& functions() { return loaded; }

}  // namespace engine::curl_library
