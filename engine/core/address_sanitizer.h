#pragma once
// VEK_ADDRESS_SANITIZER is 1 when the unit is built with AddressSanitizer,
// whichever compiler builds it: GCC says so with __SANITIZE_ADDRESS__, clang
// only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VEK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEK_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VEK_ADDRESS_SANITIZER
#define VEK_ADDRESS_SANITIZER 0
#endif
