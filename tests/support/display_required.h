#pragma once
// The drawing, pointer and full-screen tests need a GL context (Mesa's,
// through SDL's offscreen driver) or a virtual X server (Xvfb). Where they
// cannot have one they skip, so that the rest can run on a machine without
// them; but scripts/test installs both and sets VEK_TEST_DISPLAY_REQUIRED,
// and there a missing context or server is a broken set-up that a skip
// would hide: the case fails instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace vek_test {

// VEK_TEST_DISPLAY_REQUIRED is set, and not to "0".
inline bool displayRequired() {
    const char* value = std::getenv("VEK_TEST_DISPLAY_REQUIRED");
    return value && *value && std::strcmp(value, "0") != 0;
}

// Whether a base fixture's SetUp ended the case (skipped it or failed it):
// a derived SetUp goes on only when it did not.
inline bool setUpEnded() { return ::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure(); }

}  // namespace vek_test

// Ends the case for want of a display, with the reason: a skip, or a
// failure where a display is required. Returns from the calling function,
// as GTEST_SKIP does.
#define VEK_SKIP_WITHOUT_DISPLAY(reason)                                                                     \
    do {                                                                                                     \
        if (::vek_test::displayRequired())                                                                   \
            GTEST_FAIL() << (reason) << " (VEK_TEST_DISPLAY_REQUIRED is set: this run has Mesa and Xvfb)"; \
        GTEST_SKIP() << (reason);                                                                            \
    } while (false)
