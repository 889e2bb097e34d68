#pragma once
// The top folder of the checkout that the tests and benchmarks were built
// from, where their fixtures, scripts and helper programs live. It is fixed
// when the build is configured: the compiler's own file names (__FILE__) are
// relative to the checkout when ccache hashes paths against it, so they do
// not lead back to the sources from a test's working folder.
#include <filesystem>

namespace test_support {

std::filesystem::path sourceDir();

}  // namespace test_support
