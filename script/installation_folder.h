#pragma once
// The program folder of the installation this process belongs to, the first
// piece of its identity (cookie_identity.h): the folder of its own program,
// or, for an update's new build (started from the staging folder, or from
// wherever the staged program execs), the folder of the program it replaces,
// as the build that started it passed it on. So the new build is the same
// installation: it finds the store the old build saved and holds the same
// single-instance lock, and a start of the old program while it runs is
// refused. A build that starts an update passes on what it has itself, so
// that an update of an update stays the installation too.
#include <string>
#include <string_view>

namespace script {

// The environment variable in which a build that starts an update handed
// on the installation's program folder before the hand-over's one record
// carried it (engine/process/update_hand_over.h); still read, and the
// name the start's refusal of a folder that is none gives.
inline constexpr const char* kInstallationFolderVariable = "QUVA_INSTALLATION_FOLDER";

// The installation's program folder, with its trailing separator: the
// variable's value when it names a folder by its absolute path, else the
// program's own folder as SDL reports it ("" when SDL has none). Read once;
// the same text on every later call.
const std::string& installationFolder();

// What is wrong with the variable's value when it was set to something
// that names no folder (relative, empty, missing, a file): the start's
// refusal, naming the variable and the value; "" when it was unset or holds.
// Read with installationFolder().
const std::string& installationFolderFault();

// The program's own folder as SDL reports it ("" when SDL has none): the
// installation folder of every start that was passed none. Read once.
const std::string& ownProgramFolder();

// installationFolder(), then the variable removed from the environment, so
// that no process this one starts takes it for its own (a top screen's
// program started by a game's script): a build that starts an update
// passes the folder on itself. `passedOn`, when not empty, is the folder
// the hand-over's record passed on, taken in place of the variable, which
// builds before that record set. Called first thing in main, before any
// thread runs (the environment is not changed under a reader).
void takeInstallationFolder(const std::string& passedOn = {});

// The choice above, without the process: `passedOn` is the variable's value
// (null when unset), `ownFolder` the program's own folder; `fault`, when
// given, is set to what is wrong with a value that was set and names no
// folder ("a relative path", "no such file or folder", "a file, not a
// folder"), "" otherwise. The folder is looked at on the disk: a value is
// taken with or without its last "/", and given back with it.
std::string chooseInstallationFolder(const char* passedOn, std::string_view ownFolder, std::string* fault = nullptr);

}  // namespace script
