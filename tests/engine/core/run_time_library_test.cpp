/*
 * Opens a real shared library by file name, takes a function pointer out of it and calls it. The
 * failure side checks that open gives null and resolve gives false, with error text that starts
 * with what was asked for.
 */
#include "engine/core/run_time_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace engine;

TEST(RunTimeLibrary, AFunctionOfAnOpenedLibraryIsFoundAndCalled) {
    std::string error;
    void* library = run_time_library::open("libc.so.6", error);
    ASSERT_NE(library, nullptr) << error;
    // The declared signature has to match strlen exactly, since the call goes through this
    // pointer.
    size_t (*length)(const char*) = nullptr;
    ASSERT_TRUE(run_time_library::resolve(library, "strlen", length, "libc.so.6", error)) << error;
    EXPECT_EQ(length("seven c"), 7u);
    EXPECT_TRUE(error.empty());
}

TEST(RunTimeLibrary, WhatCannotBeLoadedOrFoundIsNamedInTheError) {
    std::string error;
    EXPECT_EQ(run_time_library::open("libno-such-library.so.9", error), nullptr);
    // rfind limited to position 0 matches a prefix only; the loader's own words follow it.
    EXPECT_EQ(error.rfind("cannot load \"libno-such-library.so.9\": ", 0), 0u) << error;
    EXPECT_NE(error.find("libno-such-library.so.9: cannot open shared object file"), std::string::npos) << error;

    error.clear();
    void* library = run_time_library::open("libc.so.6", error);
    ASSERT_NE(library, nullptr) << error;
    void (*missing)() = nullptr;
    EXPECT_FALSE(run_time_library::resolve(library, "no_such_function_here", missing, "libc.so.6", error));
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(error.rfind("\"libc.so.6\" lacks no_such_function_here: ", 0), 0u) << error;
}

}  // namespace
