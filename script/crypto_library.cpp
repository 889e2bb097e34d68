/*
 * Opens libcrypto once, collects its function addresses in a table and hands that out, or throws
 * the kept load error; the clean-up works without the table.
 */
#include "script/crypto_library.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/core/run_time_library.h"

namespace crypto::library {
namespace {

std::once_flag loadOnce;
Functions table;
std::string loadError;

// Returns normally on failure too, so call_once never runs it again and the first error stays.
void load() {
    void* file = engine::run_time_library::open(kFileName, loadError);
    if (!file)
        return;
    // Filled apart, so `table` never holds a partial set.
    Functions found;
#define VEK_CRYPTO_RESOLVE(name)                                                             \
    if (!engine::run_time_library::resolve(file, #name, found.name, kFileName, loadError)) \
        return;
    VEK_CRYPTO_FUNCTIONS(VEK_CRYPTO_RESOLVE)
#undef VEK_CRYPTO_RESOLVE
    table = found;
}

}  // namespace

const Functions& functions() {
    std::call_once(loadOnce, load);
    if (!loadError.empty())
        throw std::runtime_error(loadError);
    return table;
}

void cleanUp() {
    // Does not load the library merely to clean it up.
    void* resident = engine::run_time_library::openIfLoaded(kFileName);
    if (!resident)
        return;
    std::string error;
    void (*cleanUpOpenSsl)() = nullptr;
    if (engine::run_time_library::resolve(resident, "OPENSSL_cleanup", cleanUpOpenSsl, kFileName, error))
        cleanUpOpenSsl();
}

}  // namespace crypto::library
