#include "base/script_paths.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace luaUnit {
namespace {

std::string withForwardSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// The folder part of a file path, without its trailing "/". A name without
// any "/" lies in the root, so its folder is the empty text: using the whole
// name as a folder would turn "main.lua" plus "a.png" into "main.lua/a.png".
std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// The chunk name of the Lua frame `framesToSkip` Lua frames above the
// innermost one; false when the stack holds no such frame.
bool findScriptSource(lua_State* L, int framesToSkip, std::string& source) {
    lua_Debug frame;
    for (int level = 0; lua_getstack(L, level, &frame); ++level) {
        if (!lua_getinfo(L, "S", &frame))
            continue;
        if (std::strcmp(frame.what, "C") == 0)
            continue;
        if (framesToSkip > 0) {
            --framesToSkip;
            continue;
        }
        source = frame.source ? std::string(frame.source, frame.srclen) : std::string();
        return true;
    }
    return false;
}

// The folder of the chunk whose source is `source`, or the root when the
// chunk is no file. Lua names the chunk of a file it read itself (dofile,
// loadfile) "@" and the file's name, one of a name of the loader's choice
// "=" and that name, and one made from a text (load(text)) by the text
// itself; the host names the scripts it reads by their paths, which begin
// with "/" as no Lua text can. A text's own "/" (in a comment, a string)
// says nothing of where a file lies.
std::string folderOfSource(const std::string& source) {
    if (source.starts_with('@'))
        return folderOf(withForwardSlashes(source.substr(1)));
    const std::string path = withForwardSlashes(source);
    return isAbsolute(path) ? folderOf(path) : std::string();
}

std::string normalizedText(const std::string& path, bool leadingSlash) {
    std::string joined = normalizeSegments(splitPath(std::string_view(path)));
    return leadingSlash ? "/" + joined : joined;
}

}  // namespace

std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> segments;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            segments.emplace_back(path.substr(start));
            return segments;
        }
        segments.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

std::vector<std::string> splitPath(const char* path) {
    if (!path)
        throw std::invalid_argument("null path");
    return splitPath(std::string_view(path));
}

std::string normalizeSegments(const std::vector<std::string>& segments) {
    // Walking backwards lets each ".." cancel the nearest real segment before it.
    std::vector<const std::string*> kept;
    int pendingRemovals = 0;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        const std::string& segment = *it;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            ++pendingRemovals;
        } else if (pendingRemovals > 0) {
            --pendingRemovals;
        } else {
            kept.push_back(&segment);
        }
    }
    if (pendingRemovals > 0)
        throw std::logic_error("bad path");

    std::string joined;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (it != kept.rbegin())
            joined += '/';
        joined += **it;
    }
    return joined;
}

std::string resolvePath(lua_State* L, const std::string& path, bool leadingSlash, int framesToSkip) {
    if (framesToSkip < 0)
        throw std::invalid_argument("negative frame count");
    std::string resolved = withForwardSlashes(path);
    if (!isAbsolute(resolved)) {
        std::string source;
        if (L && findScriptSource(L, framesToSkip, source))
            resolved = folderOfSource(source) + "/" + resolved;
    }
    return normalizedText(resolved, leadingSlash);
}

std::string absolutePath(const std::string& base, const std::string& path) {
    const std::string baseFile = withForwardSlashes(base);
    std::string resolved = withForwardSlashes(path);
    if (!isAbsolute(resolved)) {
        if (!isAbsolute(baseFile))
            throw std::invalid_argument("\"" + baseFile + "\" not absolute path");
        resolved = folderOf(baseFile) + "/" + resolved;
    }
    return normalizedText(resolved, true);
}

}  // namespace luaUnit
