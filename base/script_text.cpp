#include "base/script_text.h"

namespace base {

std::string_view compiledPartOf(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    if (!text.starts_with('#'))
        return text;
    // The line feed stays: the script's second line is still line 2.
    const size_t lineEnd = text.find('\n');
    return lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd);
}

}  // namespace base
