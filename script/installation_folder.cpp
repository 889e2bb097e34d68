#include "script/installation_folder.h"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>

#include <cstdlib>

#include "engine/core/log.h"

namespace script {

std::string chooseInstallationFolder(const char* passedOn, std::string_view ownFolder, bool* ignored) {
    const std::string_view value = passedOn ? std::string_view(passedOn) : std::string_view();
    const bool usable = value.size() >= 1 && value.front() == '/' && value.back() == '/';
    if (ignored)
        *ignored = passedOn && !usable;
    return std::string(usable ? value : ownFolder);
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

const std::string& installationFolder() {
    static const std::string folder = [] {
        const std::string& own = ownProgramFolder();
        const char* passedOn = std::getenv(kInstallationFolderVariable);
        bool ignored = false;
        std::string chosen = chooseInstallationFolder(passedOn, own, &ignored);
        if (ignored)
            engine::log::warning("%s='%s' is no absolute folder path (\"/\" first and last): this process is the "
                                 "installation of its own folder %s",
                                 kInstallationFolderVariable, passedOn, own.c_str());
        return chosen;
    }();
    return folder;
}

void takeInstallationFolder() {
    installationFolder();
    ::unsetenv(kInstallationFolderVariable);
}

}  // namespace script
