// Text helpers of the XML writer and the debug dumps.
#include "engine/scene/serialize_text.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

int printfToBuffer(char (&buffer)[255], const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length < 0)
        buffer[0] = 0;
    return length;
}

std::string markupColor(const std::string& text, const Color& color) {
    return "<div c='" + colorToHex(color) + "'>" + text + "</div>";
}

}  // namespace engine
