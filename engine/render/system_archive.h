#pragma once
// The program's built-in system archive: a zip of the engine's own files
// (the uber shader "system/shader.glsl" and the post-processing sources
// "system/pp_*.glsl"), made from the project's files at build time and
// compiled into the executable.
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

std::span<const uint8_t> systemArchiveBytes();

// Reads one entry of the archive ("system/shader.glsl", ...) into bytes;
// false, with the bytes empty, when there is no such entry.
bool readSystemArchiveFile(const char* name, std::vector<uint8_t>& bytes);

}  // namespace engine
