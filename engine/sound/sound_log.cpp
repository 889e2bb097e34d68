/*
 * Builds one error line in a local string, trims it and logs it.
 */
#include "engine/sound/sound_log.h"

#include <string>

#include "engine/core/format_text.h"
#include "engine/core/log.h"

namespace engine::sound {

void logFormattedError(const char* format, const char* argument) {
    // A null argument prints as empty text, since "%s" must not get a null pointer.
    std::string line = formatText(format, argument ? argument : "");
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    log::error(line);
}

}  // namespace engine::sound
