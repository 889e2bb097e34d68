#pragma once
// RapidJSON for the skeleton reader. Its internal stack does pointer
// arithmetic on null before its first allocation, which clang's sanitizer
// reports; the check is off for the library's own functions only.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

namespace spine {

// The deepest that arrays and objects may nest in a skeleton file. A
// skeleton itself goes under ten deep (a deform key's vertices); the rest is
// room for members the reader passes over.
constexpr int kMaxJsonDepth = 64;

// A skeleton file's document. The text is parsed iteratively and the parse
// stops where arrays and objects nest deeper than kMaxJsonDepth, so no text
// can run the stack out; the values live in the document's pool and go
// with it without a walk over them.
class SkeletonJsonDocument : public rapidjson::Document {
public:
    // Parses the JSON value at the start of the text; on failure returns
    // false with the reason and the byte offset in `error`.
    bool parse(std::string_view text, std::string& error);

    // The parser's events for arrays and objects, counted on their way to the document.
    bool StartObject() { return enter() && rapidjson::Document::StartObject(); }
    bool EndObject(rapidjson::SizeType members) {
        --_depth;
        return rapidjson::Document::EndObject(members);
    }
    bool StartArray() { return enter() && rapidjson::Document::StartArray(); }
    bool EndArray(rapidjson::SizeType elements) {
        --_depth;
        return rapidjson::Document::EndArray(elements);
    }

private:
    bool enter() { return ++_depth <= kMaxJsonDepth; }

    int _depth = 0;
};

}  // namespace spine
