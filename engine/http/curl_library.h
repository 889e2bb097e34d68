#pragma once
// libcurl, opened at run time on the HTTP worker's own thread rather than by
// the dynamic loader before main: libcurl and the many libraries that only it
// brings in cost the loader several milliseconds of the terminal's start, and
// nothing needs them before the first transfer. Only the worker thread calls
// libcurl, through the table of the load.
#include <curl/curl.h>

#include <string>

namespace engine::curl_library {

// Every libcurl function the HTTP layer calls: X(name) stands for curl_<name>.
#define VEK_CURL_FUNCTIONS(X) \
    X(global_init)            \
    X(global_cleanup)         \
    X(easy_init)              \
    X(easy_cleanup)           \
    X(easy_reset)             \
    X(easy_setopt)            \
    X(easy_getinfo)           \
    X(easy_strerror)          \
    X(slist_append)           \
    X(slist_free_all)         \
    X(multi_init)             \
    X(multi_cleanup)          \
    X(multi_add_handle)       \
    X(multi_remove_handle)    \
    X(multi_perform)          \
    X(multi_info_read)        \
    X(multi_timeout)          \
    X(multi_poll)             \
    X(multi_strerror)

// One pointer per function, typed by libcurl's own declaration.
struct Functions {
#define VEK_CURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
    VEK_CURL_FUNCTIONS(VEK_CURL_POINTER)
#undef VEK_CURL_POINTER
};

constexpr const char* kDefaultFileName = "libcurl.so.4";

// The file the next load opens; tests name a missing or unfit one.
void setFileName(const std::string& fileName);

// Opens the library and resolves every function into the table. False when
// the library cannot be opened or lacks a function, with the reason (the
// library's name and the loader's own text) in `error`; the table of an
// earlier load then stays as it was. The library stays mapped for the life of
// the process: OpenSSL, which it brings in, leaves exit handlers in it.
bool load(std::string& error);
// The table of this thread's last successful load.
const Functions& functions();

// At the end of a thread that made transfers: the per-thread state of the
// TLS library the loaded libcurl brought in (OpenSSL's), when it has one.
void releaseThreadState();

}  // namespace engine::curl_library
