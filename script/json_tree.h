#pragma once
// JSON text and the value tree, through RapidJSON.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "script/rapidjson_headers.h"
#include "script/tree_var.h"

namespace qm2 {

namespace detail {

// The text target of the JSON writers: collects the characters in a buffer.
// The writers reserve room before a run of characters and then put them
// without checks, so the buffer is grown ahead. It grows with realloc, which
// neither fills the new room nor (for large buffers) copies the old text, and
// the text is copied once into its string at the end.
class Json_OutputStringStream {
public:
    typedef char Ch;
    Json_OutputStringStream() = default;
    Json_OutputStringStream(const Json_OutputStringStream&) = delete;
    Json_OutputStringStream& operator=(const Json_OutputStringStream&) = delete;
    ~Json_OutputStringStream() { std::free(_text); }

    void Put(char c) {
        if (_used == _size)
            grow(1);
        _text[_used++] = c;
    }
    void PutUnchecked(char c) { _text[_used++] = c; }
    void Reserve(size_t count) {
        if (_size - _used < count)
            grow(count);
    }
    void Flush() {}
    // Room for count more characters at the end, filled by the caller, who
    // then says how many it wrote.
    char* Claim(size_t count) {
        Reserve(count);
        return _text + _used;
    }
    void Commit(size_t count) { _used += count; }
    void Append(const char* text, size_t count) {
        std::memcpy(Claim(count), text, count);
        _used += count;
    }
    // The text written so far, kept until clear(); the room stays for the next text.
    const char* data() const { return _text ? _text : ""; }
    size_t size() const { return _used; }
    size_t capacity() const { return _size; }
    void clear() { _used = 0; }
    void release() {
        std::free(_text);
        _text = nullptr;
        _size = _used = 0;
    }
    // The text written so far; the stream is empty afterwards.
    std::string take() {
        std::string text(_text ? _text : "", _used);
        _used = 0;
        return text;
    }

private:
    [[gnu::noinline]] void grow(size_t count) {
        const size_t size = std::max(_size * 2, _used + count + 256);
        void* grown = std::realloc(_text, size);
        if (!grown)
            throw std::bad_alloc();
        _text = static_cast<char*>(grown);
        _size = size;
    }

    char* _text = nullptr;
    size_t _size = 0;
    size_t _used = 0;
};

// Found by the writers through argument-dependent lookup, in place of
// RapidJSON's generic forms, which check every character.
inline void PutReserve(Json_OutputStringStream& stream, size_t count) { stream.Reserve(count); }
inline void PutUnsafe(Json_OutputStringStream& stream, char c) { stream.PutUnchecked(c); }

}  // namespace detail

using JsonWriter = rapidjson::Writer<detail::Json_OutputStringStream>;
using JsonPrettyWriter = rapidjson::PrettyWriter<detail::Json_OutputStringStream>;

// The reader options of every JSON parse here: iterative, so that no input
// can exhaust the stack, and numbers as their text, read by readJsonNumber.
constexpr unsigned kJsonParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// A number of JSON text as the parser reads it: a 64-bit integer when the text
// has no fraction or exponent and fits (signed first, then unsigned), else the
// double nearest to its decimal value.
struct JsonNumber {
    enum class Kind : uint8_t { Signed, Unsigned, Double };
    Kind kind;
    int64_t integer;
    uint64_t unsignedInteger;
    double number;
};

// Reads the number text of length bytes (not read beyond them), already
// checked against the JSON grammar (the parser hands it over so).
JsonNumber readJsonNumber(const char* text, size_t length);

// Parses strict JSON from text up to its first NUL into document. Nesting is
// bounded like the binary readers' and parsing is iterative, so no input can
// exhaust the stack. On failure returns false with the byte offset at which
// parsing stopped; the document is then left as it was. A number that is no
// 64-bit integer becomes the double nearest to its decimal value, so every
// double that the writers below put out reads back as itself.
bool parseJson(const char* text, rapidjson::Document& document, size_t& errorOffset);

// The tree of a parsed JSON value: integers that fit 64 bits as 64-bit
// integers, other numbers as doubles, arrays as vectors, objects as maps with
// text keys (a name ends at its first NUL; a repeated name replaces).
tree_var_t jsonToTree(const rapidjson::Value& value);

// Writes the tree as JSON: maps as objects (integer keys in decimal, double
// keys in stream text), vectors as arrays, doubles in RapidJSON's shortest
// form. NaN and the infinities have no JSON form and are written as null.
// A container that contains itself fails with std::logic_error.
void treeToJson(const tree_var_t& tree, JsonWriter& writer);
void treeToJson(const tree_var_t& tree, JsonPrettyWriter& writer);

// The JSON text of the tree, compact or pretty (four spaces per level).
std::string treeToJsonText(const tree_var_t& tree, bool pretty);

}  // namespace qm2
