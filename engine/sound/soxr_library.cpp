/*
 * Fills a table of libsoxr functions at run time: the constructor opens the library, then resolves
 * the entries one by one into typed pointers.
 */
#include "engine/sound/soxr_library.h"

#include "engine/core/run_time_library.h"

namespace engine {

const SoxrLibrary& SoxrLibrary::instance() {
    // Constructed once even when threads race here; a failed load is kept too, so later calls
    // don't retry it.
    static const SoxrLibrary library(kSoname);
    return library;
}

SoxrLibrary::SoxrLibrary(const std::string& soname) {
    void* library = run_time_library::open(soname, _error);
    if (!library)
        return;
    const auto from = [&](const char* name, auto& slot) {
        return run_time_library::resolve(library, name, slot, soname, _error);
    };
    // The first function missing stops the lookup and says why in _error.
    static_cast<void>(from("soxr_create", soxr_create) && from("soxr_process", soxr_process) &&
                      from("soxr_delete", soxr_delete) && from("soxr_io_spec", soxr_io_spec) &&
                      from("soxr_quality_spec", soxr_quality_spec));
}

}  // namespace engine
