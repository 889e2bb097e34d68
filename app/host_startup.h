#pragma once
// Start-up of the terminal: from a parsed parameter store to a running
// engine with its window, GL context, audio and stage.
#include <SDL2/SDL.h>

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>

#include "base/update_service.h"
#include "base/vek_params.h"

namespace host {

// Thrown by the updater's start in the service list when it has started a
// staged update: the process must end and leave the terminal to the new
// version.
using ExceptionUpdateStarted = base::ExceptionUpdateStarted;

// The exit code of a terminal without a data folder it can keep its
// accounting memory in: SDL gives none (no home), or the folder cannot hold
// the single-instance lock file (read-only, not writable). Starting it again
// changes nothing until the folder is mended, so a supervisor can tell it
// from an error that a restart may cure.
constexpr int kNoDataFolderExitCode = 4;

// The start-up's refusal for that case; its text says why. Nothing has
// been written anywhere when it is thrown.
class NoDataFolder : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Formats the message with the one text, writes it to the SDL log and throws
// std::runtime_error carrying it.
[[noreturn]] void throwFormattedError(const char* format, const char* text);

// The window title: the version banner, "-" and `ver_type`.
std::string versionTitle(int verType);

// Decodes 8-bit RGB or RGBA PNG bytes into a new surface; null for anything
// else, a damaged file included.
SDL_Surface* decodeIconPng(const void* bytes, size_t size);

// The window as a start configuration that was downloaded sizes it
// (`screenW`, `screenH`), by the rule of one read from the working folder:
// the window is made before the download's answer comes, and takes the
// size once it has. Nothing for a configuration read from a folder, or a
// full-screen window.
void fitWindowToDownloadedConfiguration(base::VekParams& params);

// The whole start-up; every failure is an exception (std::runtime_error,
// NoDataFolder for the data folder).
void appRun();

}  // namespace host
