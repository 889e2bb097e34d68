// What scripts/run checks before it starts the terminal, each in a scratch
// checkout of its own with a copy of the script: the packages
// (scripts/install-deps with its stamp) are looked for again only when the
// list or dpkg's database changed, and the build (scripts/build) is looked
// at again only when something it was made from changed. Either skips only
// while nothing it would find has changed: a case that must look and does
// not, or a check that never skips, fails here.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "tests/app/process_runner.h"

namespace run_checks_test {

using namespace process_test;

// A scratch checkout: the script under scripts/, and dpkg's database of
// one installed package in "dpkg/" (the folder DPKG_ADMINDIR names).
class Checkout {
public:
    explicit Checkout(const std::string& script) {
        const fs::path copy = _work.path() / "top" / "scripts" / script;
        fs::create_directories(copy.parent_path());
        fs::copy_file(sourceDir() / "scripts" / script, copy);
        setInstalled("scratch-package");
    }

    const WorkFolder& work() const { return _work; }
    fs::path top() const { return _work.path() / "top"; }
    fs::path path(const std::string& name) const { return _work.path() / name; }

    // dpkg's status file, holding these packages as installed, written now.
    void setInstalled(const std::string& package) const {
        _work.write("dpkg/status", package.empty() ? "" :
                    "Package: " + package + "\nStatus: install ok installed\nArchitecture: all\nVersion: 1.0\n"
                    "Maintainer: none\nDescription: a package of the test\n\n");
    }

    // Runs the script with these arguments; an apt-get of the test's own on
    // the path logs its calls to "apt.log" instead of installing.
    ProcessResult run(const std::string& script, const std::vector<std::string>& args) const {
        _work.write("bin/apt-get", "#!/bin/sh\necho \"apt-get $*\" >> '" + path("apt.log").string() + "'\n");
        fs::permissions(path("bin/apt-get"), fs::perms(0755));
        std::vector<std::string> all = {(top() / "scripts" / script).string()};
        all.insert(all.end(), args.begin(), args.end());
        const std::string system = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        return process_test::run(_work, all, std::chrono::seconds(300), "/bin/bash",
                                 {{"DPKG_ADMINDIR", path("dpkg").string()},
                                  {"PATH", path("bin").string() + ":" + system}});
    }

private:
    WorkFolder _work;
};

// A time well before the check: as a file copied with its times kept has.
void makeOld(const fs::path& path) {
    const struct timespec times[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// After a check that wrote its stamp, the change, then whether the next
// check installs (tries apt-get) or not.
struct PackagesCase {
    const char* name;
    std::function<void(const Checkout&)> change;
    bool installs;
};

void PrintTo(const PackagesCase& c, std::ostream* out) { *out << c.name; }

class RunChecksPackages : public ::testing::TestWithParam<PackagesCase> {};

TEST_P(RunChecksPackages, AreLookedForAgainOnlyWhenTheListOrTheDatabaseChanged) {
    Checkout checkout("install-deps");
    checkout.work().write("top/scripts/packages.txt", "# what the build needs\nscratch-package\n");
    const fs::path stamp = checkout.path("build/.packages-installed");
    const ProcessResult first = checkout.run("install-deps", {stamp.string()});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    ASSERT_EQ(countLines(first.out, "installing:"), 0) << first.out;
    ASSERT_TRUE(fs::exists(stamp));
    // From here on the package is gone from the database; only a check
    // that looks finds it missing.
    checkout.setInstalled("");
    makeOld(checkout.path("dpkg/status"));
    GetParam().change(checkout);
    const ProcessResult r = checkout.run("install-deps", {stamp.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "installing: scratch-package"), GetParam().installs ? 1 : 0) << r.out;
    EXPECT_EQ(checkout.work().exists("apt.log"), GetParam().installs);
    if (GetParam().installs)
        EXPECT_EQ(countLines(checkout.work().read("apt.log"), "apt-get install -y -q --no-install-recommends "
                                                              "scratch-package"),
                  1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RunChecksPackages,
    ::testing::Values(
        PackagesCase{"Nothing", [](const Checkout&) {}, false},
        PackagesCase{"APackageInstalledOrRemovedSince",
                     [](const Checkout& c) { c.setInstalled(""); }, true},
        PackagesCase{"TheListChanged",
                     [](const Checkout& c) {
                         c.work().write("top/scripts/packages.txt", "scratch-package\n");
                         makeOld(c.top() / "scripts" / "packages.txt");
                     },
                     true},
        PackagesCase{"TheStampRemoved",
                     [](const Checkout& c) { fs::remove(c.path("build/.packages-installed")); }, true}),
    [](const ::testing::TestParamInfo<PackagesCase>& info) { return std::string(info.param.name); });

// A project of one custom command that copies src/input.txt into the build
// ("output.txt"), and fails for an input of "fail".
constexpr const char* kProject =
    "cmake_minimum_required(VERSION 3.16)\n"
    "project(scratch NONE)\n"
    "file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*)\n"
    "add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/output.txt\n"
    "  COMMAND sh -c \"! grep -qx fail src/input.txt && cp src/input.txt '${CMAKE_BINARY_DIR}/output.txt'\"\n"
    "  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} DEPENDS ${inputs} VERBATIM)\n"
    "add_custom_target(copy ALL DEPENDS ${CMAKE_BINARY_DIR}/output.txt)\n";

// Writes src/input.txt as an edit after the build: its time a second past
// the build's output. The file system's clock ticks in milliseconds, and a
// write right after the build can carry the output's very time, which
// ninja rightly takes for unchanged; a person's edit comes later than that.
void editInput(const Checkout& c, const std::string& text) {
    c.work().write("top/src/input.txt", text);
    struct stat built {};
    ASSERT_EQ(stat((c.top() / "build" / "output.txt").c_str(), &built), 0);
    const struct timespec later = {built.st_mtim.tv_sec + 1, built.st_mtim.tv_nsec};
    const struct timespec times[2] = {later, later};
    ASSERT_EQ(utimensat(AT_FDCWD, (c.top() / "src" / "input.txt").c_str(), times, 0), 0);
}

// After a build that finished, the change, then whether the next build
// looks at the build (ninja runs and says what it did) or skips it without
// a word.
struct BuildCase {
    const char* name;
    std::function<void(const Checkout&)> change;
    bool looks;
    std::vector<std::string> options = {};  // of the next build
};

void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.name; }

class RunChecksBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(RunChecksBuild, IsLookedAtAgainOnlyWhenSomethingItWasMadeFromChanged) {
    Checkout checkout("build");
    checkout.work().write("top/CMakeLists.txt", kProject);
    checkout.work().write("top/src/input.txt", "one\n");
    fs::create_directories(checkout.top() / ".git");
    const std::string build = (checkout.top() / "build").string();
    const ProcessResult first = checkout.run("build", {build, "-DSCRATCH=1"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    ASSERT_EQ(checkout.work().read("top/build/output.txt"), "one\n");
    GetParam().change(checkout);
    std::vector<std::string> args = {build};
    const std::vector<std::string> options = GetParam().options.empty() ? std::vector<std::string>{"-DSCRATCH=1"}
                                                                        : GetParam().options;
    args.insert(args.end(), options.begin(), options.end());
    const ProcessResult r = checkout.run("build", args);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(!r.out.empty(), GetParam().looks) << r.out;
    EXPECT_EQ(checkout.work().read("top/build/output.txt"), checkout.work().read("top/src/input.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RunChecksBuild,
    ::testing::Values(
        BuildCase{"Nothing", [](const Checkout&) {}, false},
        BuildCase{"OnlyGitsOwnFiles", [](const Checkout& c) { c.work().write("top/.git/HEAD", "ref\n"); }, false},
        BuildCase{"AnEditedSource", [](const Checkout& c) { editInput(c, "two\n"); }, true},
        BuildCase{"AFileMovedInWithAnOldTime",
                  [](const Checkout& c) {
                      c.work().write("elsewhere.txt", "new\n");
                      makeOld(c.path("elsewhere.txt"));
                      fs::rename(c.path("elsewhere.txt"), c.top() / "src" / "new.txt");
                  },
                  true},
        BuildCase{"ARemovedFile",
                  [](const Checkout& c) {
                      c.work().write("top/src/old.txt", "old\n");
                      makeOld(c.top() / "src" / "old.txt");
                      makeOld(c.top() / "src");
                      fs::remove(c.top() / "src" / "old.txt");
                  },
                  true},
        BuildCase{"OtherOptions", [](const Checkout&) {}, true, {"-DSCRATCH=2"}},
        BuildCase{"APackageInstalledOrRemovedSince", [](const Checkout& c) { c.setInstalled("other-package"); },
                  true},
        BuildCase{"AnOptionSetByHand",
                  [](const Checkout& c) {
                      const ProcessResult r = process_test::run(
                          c.work(), {"-S", c.top().string(), "-B", (c.top() / "build").string(), "-DBYHAND=1"},
                          std::chrono::seconds(120), "/usr/bin/cmake");
                      ASSERT_EQ(r.exitCode, 0) << r.err;
                  },
                  true},
        BuildCase{"ABuildThatFailed",
                  [](const Checkout& c) {
                      editInput(c, "fail\n");
                      const ProcessResult failed =
                          c.run("build", {(c.top() / "build").string(), "-DSCRATCH=1"});
                      ASSERT_NE(failed.exitCode, 0) << failed.out;
                      // Put back as it was built, with an old time, as an
                      // undo that keeps times would: only the failure says
                      // to look again.
                      c.work().write("top/src/input.txt", "one\n");
                      makeOld(c.top() / "src" / "input.txt");
                      makeOld(c.top() / "src");
                  },
                  true}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

}  // namespace run_checks_test
