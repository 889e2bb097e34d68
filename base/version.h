#pragma once
// The build number that the version banner shows and the updater compares with.
namespace base {
constexpr int kBuildNumber = 138;
constexpr const char* kBannerPrefix = "QUVA system v.";
}  // namespace base
