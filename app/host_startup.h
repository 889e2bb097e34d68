#pragma once
// Start-up of the terminal: from a parsed parameter store to a running
// engine with its window, GL context, audio and stage.
#include <SDL2/SDL.h>

#include <cstddef>
#include <exception>
#include <string>

#include "base/update_service.h"

namespace host {

// Thrown by the updater's start in the service list when it has started a
// staged update: the process must end and leave the terminal to the new
// version.
using ExceptionUpdateStarted = base::ExceptionUpdateStarted;

// Formats the message with the one text, writes it to the SDL log and throws
// std::runtime_error carrying it.
[[noreturn]] void throwFormattedError(const char* format, const char* text);

// The window title: the version banner, "-" and `ver_type`.
std::string versionTitle(int verType);

// Decodes 8-bit RGB or RGBA PNG bytes into a new surface; null for anything
// else, a damaged file included.
SDL_Surface* decodeIconPng(const void* bytes, size_t size);

// The whole start-up; every failure is an exception (std::runtime_error).
void appRun();

}  // namespace host
