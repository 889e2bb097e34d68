#pragma once
// A signed build staged in the data folder of the terminals run in a work
// folder, as the updater stages one: the list "sign.html" for build 139 and
// the program under the list's name.
#include <string>

#include "tests/app/process_runner.h"
#include "tests/net/update/update_keys.h"

namespace process_test {

// The staging folder inside the writable folder of a process run in
// `folder` with `ver_type` = `variant`.
inline fs::path stagingFolder(const WorkFolder& folder, int variant = 1) {
    return folder.path() / "xdg" / "D11D59FE" / "EEFBF3BC3CC0" / "data" / "app" /
           ("linux-x64-" + std::to_string(variant));
}

// `program` staged as build `build` for `variant`, with a list signed for
// `signedProgram`.
inline void stageBuild(const WorkFolder& folder, const update_test::UpdateKeys& keys, const std::string& program,
                       const std::string& signedProgram, fs::perms mode = fs::perms::owner_all, int variant = 1,
                       int32_t build = 139) {
    const std::string name = "next build";
    const fs::path staging = stagingFolder(folder, variant);
    update_test::writeFileBytes(staging / "sign.html",
                                update_test::signedList(keys, name, signedProgram, build,
                                                        [&](vek::SignInfo& info) { info.systemType = variant; }));
    update_test::writeFileBytes(staging / name, program);
    fs::permissions(staging / name, mode);
}

// A staged build that runs `program` on `arguments`, saying so first. Not
// the old build's argument text: it may hold the update key, with which
// this build, of the same number, would start the staged one again.
inline void stageBuildOf(const WorkFolder& folder, const update_test::UpdateKeys& keys, const fs::path& program,
                         const std::string& arguments = ".") {
    const std::string script = "#!/bin/sh\n: > new-started\nexec " + program.string() + " " + arguments + "\n";
    stageBuild(folder, keys, script, script);
}

// Build 138 + `next` - 1 staged for `variant`, signed for that variant: a
// wrapper that writes its pid to "build<next>.pid" and runs `program` as
// variant `next` with `arguments`: one step of a chain of updates, each
// build newer than the one before.
inline void stageChainStep(const WorkFolder& folder, const update_test::UpdateKeys& keys, const fs::path& program,
                           int variant, int next, const std::string& arguments) {
    const std::string file = "build" + std::to_string(next) + ".pid";
    const std::string script = "#!/bin/sh\necho $$ > " + file + ".part && mv " + file + ".part " + file + "\nexec " +
                               program.string() + " . ver_type=" + std::to_string(next) + " " + arguments + "\n";
    stageBuild(folder, keys, script, script, fs::perms::owner_all, variant, 137 + next);
}

// The pid a wrapper wrote to `name` ($$, which its exec keeps), or 0.
inline pid_t pidIn(const WorkFolder& folder, const std::string& name) {
    const std::string text = folder.read(name);
    return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

inline bool processGone(pid_t pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

// The parent of a running process, or 0.
inline pid_t parentOf(pid_t pid) {
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size())
        return 0;
    return static_cast<pid_t>(std::stol(stat.substr(close + 4)));
}

}  // namespace process_test
