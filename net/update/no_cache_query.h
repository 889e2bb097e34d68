#pragma once
// A query suffix that makes a URL unique ("?nc=" and two random numbers
// from 1 to 999999), so that no cache between the terminal and its server
// hides a newer file.
#include <string>

namespace vek {

std::string makeNoCacheQuery();

}  // namespace vek
