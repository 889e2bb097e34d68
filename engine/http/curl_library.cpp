#include "engine/http/curl_library.h"

#include <mutex>

#include "engine/core/run_time_library.h"

namespace engine::curl_library {
namespace {

std::mutex fileNameMutex;
std::string libraryFileName = kDefaultFileName;

// Each worker thread loads for itself and reads only its own table: a worker
// started while the last one still ends (its join runs outside the worker's
// lock) must not rewrite the table the ending one still calls through.
thread_local Functions loaded;
// Found through libcurl's own dependencies; null when they hold no OpenSSL.
thread_local void (*threadStop)() = nullptr;

std::string fileName() {
    std::lock_guard<std::mutex> lock(fileNameMutex);
    return libraryFileName;
}

}  // namespace

void setFileName(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(fileNameMutex);
    libraryFileName = fileName;
}

bool load(std::string& error) {
    const std::string file = fileName();
    // Never closed (see the header); opening it again only counts up.
    void* library = run_time_library::open(file, error);
    if (!library)
        return false;
    Functions table;
#define VEK_CURL_RESOLVE(name)                                       \
    if (!run_time_library::resolve(library, "curl_" #name, table.name, file, error)) \
        return false;
    VEK_CURL_FUNCTIONS(VEK_CURL_RESOLVE)
#undef VEK_CURL_RESOLVE
    loaded = table;
    std::string noOpenSsl;
    if (!run_time_library::resolve(library, "OPENSSL_thread_stop", threadStop, file, noOpenSsl))
        threadStop = nullptr;
    return true;
}

const Functions& functions() { return loaded; }

void releaseThreadState() {
    if (threadStop)
        threadStop();
}

}  // namespace engine::curl_library
