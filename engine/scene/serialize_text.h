#pragma once
// Two small text helpers of the XML writer and the debug dumps.
#include <string>

#include "engine/core/color.h"

namespace engine {

// printf into a caller's buffer of 255 bytes (output beyond it is cut, the
// buffer always terminated); returns the length of the complete output,
// which may exceed what fitted.
int printfToBuffer(char (&buffer)[255], const char* format, ...) __attribute__((format(printf, 2, 3)));
// The text in the markup that colours it: "<div c='rrggbbaa'>text</div>".
std::string markupColor(const std::string& text, const Color& color);

}  // namespace engine
