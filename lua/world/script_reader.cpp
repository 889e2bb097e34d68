#include "lua/world/script_reader.h"

#include <mutex>
#include <string_view>

#include "engine/core/log.h"

namespace luaUnit {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void dropByteOrderMark(std::string& text) {
    if (std::string_view(text).starts_with(kByteOrderMark))
        text.erase(0, kByteOrderMark.size());
}

// A ".." segment would let a script read files above the script tree (the
// host-folder file system passes names on as they are); a zero byte would
// make the file system read a shorter name than the one asked for.
bool isAcceptablePath(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (std::string_view(path).substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The log takes text up to its first zero byte; a refused name shows it.
std::string printable(const std::string& path) {
    std::string shown;
    for (char c : path) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}

}  // namespace

bool readWorldScript(base::ScriptSource& source, const std::string& path, std::string* text) {
    if (!isAcceptablePath(path)) {
        engine::log::error("bad file name '" + printable(path) + "'");
        return false;
    }
    std::lock_guard<std::mutex> lock(source.scriptMutex());

    std::string script;
    if (source.findScript(path, script)) {
        if (text) {
            dropByteOrderMark(script);
            *text = std::move(script);
        }
        return true;
    }
    if (source.isFlatCache())
        return false;
    if (!source.readFile(path.substr(1), script))
        return false;
    if (text) {
        dropByteOrderMark(script);
        *text = std::move(script);
    }
    source.noteScriptRead();
    return true;
}

}  // namespace luaUnit
