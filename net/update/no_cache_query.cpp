/*
 * Draws two numbers from a generator kept per thread, so concurrent callers need no lock.
 */
#include "net/update/no_cache_query.h"

#include <random>

namespace vek {

std::string makeNoCacheQuery() {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> number(1, 999999);
    return "?nc=" + std::to_string(number(random)) + "_" + std::to_string(number(random));
}

}  // namespace vek
