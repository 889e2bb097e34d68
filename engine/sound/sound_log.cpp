#include "engine/sound/sound_log.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"

namespace engine::sound {

void logFormattedError(const char* format, const char* argument) {
    const char* text = argument ? argument : "";
    const int length = std::snprintf(nullptr, 0, format, text);
    if (length < 0 || length > 2147483646)
        throw std::runtime_error("Error during formatting.");
    std::string line(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, text);
    line.resize(static_cast<size_t>(length));
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    log::error(line);
}

}  // namespace engine::sound
