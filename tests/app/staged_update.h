#pragma once
// A signed build staged in the data folder of the terminals run in a work
// folder, as the updater stages one: the list "sign.html" for build 139 and
// the program under the list's name.
#include <string>

#include "tests/app/process_runner.h"
#include "tests/net/update/update_keys.h"

namespace process_test {

// The staging folder inside the writable folder of a process run in `folder`.
inline fs::path stagingFolder(const WorkFolder& folder) {
    return folder.path() / "xdg" / "D11D59FE" / "EEFBF3BC3CC0" / "data" / "app" / "linux-x64-1";
}

// `program` staged, with a list signed for `signedProgram`.
inline void stageBuild(const WorkFolder& folder, const update_test::UpdateKeys& keys, const std::string& program,
                       const std::string& signedProgram, fs::perms mode = fs::perms::owner_all) {
    const std::string name = "next build";
    update_test::writeFileBytes(stagingFolder(folder) / "sign.html",
                                update_test::signedList(keys, name, signedProgram, 139));
    update_test::writeFileBytes(stagingFolder(folder) / name, program);
    fs::permissions(stagingFolder(folder) / name, mode);
}

// A staged build that runs `program` on `arguments`, saying so first. Not
// the old build's argument text: it may hold the update key, with which
// this build, of the same number, would start the staged one again.
inline void stageBuildOf(const WorkFolder& folder, const update_test::UpdateKeys& keys, const fs::path& program,
                         const std::string& arguments = ".") {
    const std::string script = "#!/bin/sh\n: > new-started\nexec " + program.string() + " " + arguments + "\n";
    stageBuild(folder, keys, script, script);
}

}  // namespace process_test
