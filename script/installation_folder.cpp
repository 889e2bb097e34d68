/*
 * Settles once per process which program folder counts as the installation's. A folder from the
 * hand-over's record goes before the environment variable, and a value that fails the check on the
 * disk gives way to the program's own folder, with the reason kept beside it. The choice sits in a
 * function-local static, so takeInstallationFolder must run before anything asks for the folder or
 * its fault: a record stored later changes nothing.
 */
#include "script/installation_folder.h"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace script {
namespace {

// What keeps `value` from naming a folder by its absolute path; "" when it does.
std::string folderFault(const std::string& value) {
    if (value.empty())
        return "it is empty";
    if (value.front() != '/')
        return "a relative path, where the folder is named by its absolute path (\"/\" first)";
    struct stat info {};
    // stat follows links, so a symbolic link to a folder passes as a folder.
    if (::stat(value.c_str(), &info) != 0) {
        const int error = errno;
        // ENOTDIR: a piece before the last is a file, as "b" is in "/a/b/c".
        if (error == ENOENT || error == ENOTDIR)
            return "no such folder";
        return std::string("it cannot be looked at: ") + std::strerror(error);
    }
    if (!S_ISDIR(info.st_mode))
        return "a file, not a folder (the folder that holds the program is meant)";
    return std::string();
}

}  // namespace

std::string chooseInstallationFolder(const char* passedOn, std::string_view ownFolder, std::string* fault) {
    if (fault)
        fault->clear();
    if (!passedOn)
        return std::string(ownFolder);
    std::string value(passedOn);
    if (const std::string wrong = folderFault(value); !wrong.empty()) {
        if (fault)
            *fault = wrong;
        return std::string(ownFolder);
    }
    // folderFault has refused the empty text, so back() has a character to read. "/opt/q" becomes
    // "/opt/q/"; "/" stays as it is.
    if (value.back() != '/')
        value.push_back('/');
    return value;
}

const std::string& ownProgramFolder() {
    static const std::string folder = [] {
        std::string own;
        if (char* base = SDL_GetBasePath()) {
            own = base;
            SDL_free(base);
        }
        return own;
    }();
    return folder;
}

namespace {

struct Chosen {
    std::string folder;
    std::string fault;
};

// The folder the hand-over's record passed on (takeInstallationFolder),
// which the variable of older builds gives way to.
std::string& fromRecord() {
    static std::string folder;
    return folder;
}

const Chosen& chosen() {
    static const Chosen choice = [] {
        Chosen made;
        // A variable set to an empty text is not null: it reaches folderFault and gives a fault,
        // unlike an unset one.
        const char* passedOn =
            !fromRecord().empty() ? fromRecord().c_str() : std::getenv(kInstallationFolderVariable);
        std::string wrong;
        made.folder = chooseInstallationFolder(passedOn, ownProgramFolder(), &wrong);
        if (!wrong.empty())
            made.fault = (fromRecord().empty() ? std::string(kInstallationFolderVariable)
                                               : std::string("the folder of QUVA_UPDATE_OF")) +
                         "='" + passedOn +
                         "' names no installation's program folder: " + wrong +
                         ". An update's new build is told it by the build that starts it; a normal start has it unset";
        return made;
    }();
    return choice;
}

}  // namespace

const std::string& installationFolder() { return chosen().folder; }

const std::string& installationFolderFault() { return chosen().fault; }

void takeInstallationFolder(const std::string& passedOn) {
    // The record is stored first because the next call fixes the choice, and the variable goes
    // last because that call may still read it.
    fromRecord() = passedOn;
    installationFolder();
    ::unsetenv(kInstallationFolderVariable);
}

}  // namespace script
