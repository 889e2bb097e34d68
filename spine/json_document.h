#pragma once
// RapidJSON for the skeleton reader. Its internal stack does pointer
// arithmetic on null before its first allocation, which clang's sanitizer
// reports; the check is off for the library's own functions only.
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
