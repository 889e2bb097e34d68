#pragma once
// RapidJSON, as the value tree uses it. Its internal stack does arithmetic on
// a null pointer before its first allocation (harmless in practice, but
// undefined); clang's sanitizer would stop on it in every parse, so the check
// is switched off for the library's own functions only.
// The standard headers it uses come first, so that they stay outside the region.
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <inttypes.h>
#include <iosfwd>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
