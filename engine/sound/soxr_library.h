#pragma once
// libsoxr, the resampler of decoded sounds, opened when the first sound of
// another rate than the device's is decoded rather than linked: it brings
// the OpenMP run-time with it, and loading both before main cost every
// start about 0.2 ms for what many games never use. The decode runs on the
// sound system's decode thread, so the loading never holds up a frame. The
// library stays loaded once opened (engine/core/run_time_library.h).
#include <soxr.h>

#include <string>

namespace engine {

class SoxrLibrary {
public:
    // The process's one table, opened (and its functions looked up) by the
    // first call, from any thread.
    static const SoxrLibrary& instance();

    // Opens the library of that soname; on failure ready() is false and
    // error() says what was missing.
    explicit SoxrLibrary(const std::string& soname);
    SoxrLibrary(const SoxrLibrary&) = delete;
    SoxrLibrary& operator=(const SoxrLibrary&) = delete;

    bool ready() const { return _error.empty(); }
    const std::string& error() const { return _error; }

    // The soname of the library whose header this program was built with.
    static constexpr const char* kSoname = "libsoxr.so.0";

    decltype(&::soxr_create) soxr_create = nullptr;
    decltype(&::soxr_process) soxr_process = nullptr;
    decltype(&::soxr_delete) soxr_delete = nullptr;
    decltype(&::soxr_io_spec) soxr_io_spec = nullptr;
    decltype(&::soxr_quality_spec) soxr_quality_spec = nullptr;

private:
    std::string _error;
};

}  // namespace engine
