/*
 * Carries JSON between three forms: text, RapidJSON's document and the script's tree values.
 * Reading goes in two steps, parseJson from text to document and jsonToTree from document to tree;
 * writing walks the tree and sends events straight to a RapidJSON writer, with no document
 * between. Both directions hold to the same nesting limit, encoding::kMaxNestingDepth, each with
 * its own count of the open containers. Number texts pass through readJsonNumber, which keeps
 * whole numbers exact as long as 64 bits can hold them.
 */
#include "script/json_tree.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "script/value_encoding.h"

namespace qm2 {

namespace {

// Shared by both directions but thrown as different types: convert throws std::runtime_error, the
// writer std::logic_error. A catch for one does not cover the other.
constexpr const char* kJsonNestedTooDeeply = "json: structure nested too deeply";
constexpr const char* kJsonContainsCycle = "json: structure contains a cycle";

// The double nearest to a decimal number's value. RapidJSON's own conversion
// is off by one unit in the last place for many texts (and its full-precision
// mode still errs on very long ones), so that a written double would not read
// back as itself; glibc's strtod rounds correctly. The locale is fixed to "C"
// because a script may change the process's locale and with it the decimal point.
// Reads exactly `length` bytes: a parser reading in place hands its numbers
// over without a terminator, so strtod gets a terminated copy.
double nearestDouble(const char* text, size_t length) {
    // Made on the first call and kept for the life of the process. If newlocale fails, the throw
    // leaves the static unset, so the next call tries again.
    static const locale_t cLocale = [] {
        const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (!made)
            throw std::bad_alloc();
        return made;
    }();
    char shortCopy[64];
    std::string longCopy;
    const char* terminated = shortCopy;
    // Strictly less, to leave room for the NUL: 63 bytes still fit the array, 64 go to the string.
    if (length < sizeof shortCopy) {
        std::memcpy(shortCopy, text, length);
        shortCopy[length] = '\0';
    } else {
        longCopy.assign(text, length);
        terminated = longCopy.c_str();
    }
    return strtod_l(terminated, nullptr, cLocale);
}

// Passes every parse event on to the document and stops the parse when
// arrays and objects nest deeper than the binary readers would accept.
// Numbers come as their text and are read by readJsonNumber.
struct DepthLimitedHandler {
    rapidjson::Document& document;
    int depth = 0;

    bool Null() { return document.Null(); }
    bool Bool(bool b) { return document.Bool(b); }
    bool Int(int i) { return document.Int(i); }
    bool Uint(unsigned u) { return document.Uint(u); }
    bool Int64(int64_t i) { return document.Int64(i); }
    bool Uint64(uint64_t u) { return document.Uint64(u); }
    bool Double(double d) { return document.Double(d); }
    // The copy flag can be ignored, since the text is read to a number before this returns and no
    // pointer to it is kept.
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        const JsonNumber read = readJsonNumber(s, n);
        switch (read.kind) {
            case JsonNumber::Kind::Signed: return document.Int64(read.integer);
            case JsonNumber::Kind::Unsigned: return document.Uint64(read.unsignedInteger);
            case JsonNumber::Kind::Double: break;
        }
        return document.Double(read.number);
    }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return document.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return document.Key(s, n, copy); }
    // Counts before it compares, so level kMaxNestingDepth is still taken and the next one is
    // refused. The false makes RapidJSON end the parse with an error, which parseJson reports like
    // one of syntax.
    bool StartObject() { return ++depth <= encoding::kMaxNestingDepth && document.StartObject(); }
    bool EndObject(rapidjson::SizeType n) {
        --depth;
        return document.EndObject(n);
    }
    bool StartArray() { return ++depth <= encoding::kMaxNestingDepth && document.StartArray(); }
    bool EndArray(rapidjson::SizeType n) {
        --depth;
        return document.EndArray(n);
    }
};

// Builds the tree by recursion; `depth` is the number of containers around `value`. A document
// need not come from parseJson, so the limit is checked here too, which also bounds the use of the
// stack.
tree_var_t convert(const rapidjson::Value& value, int depth) {
    switch (value.GetType()) {
        case rapidjson::kNullType: return tree_var_t();
        case rapidjson::kFalseType: return tree_var_t(false);
        case rapidjson::kTrueType: return tree_var_t(true);
        case rapidjson::kNumberType:
            // Asked first, so that every whole number in the signed range stays exact. Only larger
            // ones reach the unsigned case, where the double may round: 18446744073709551615
            // becomes 18446744073709551616.
            if (value.IsInt64())
                return tree_var_t(static_cast<int64_t>(value.GetInt64()));
            if (value.IsUint64())
                return tree_var_t(static_cast<double>(value.GetUint64()));
            return tree_var_t(value.GetDouble());
        // The length is passed because the text may hold a NUL from an escape, at which a plain C
        // string would end.
        case rapidjson::kStringType: return tree_var_t(std::string(value.GetString(), value.GetStringLength()));
        case rapidjson::kArrayType: {
            if (depth >= encoding::kMaxNestingDepth)
                throw std::runtime_error(kJsonNestedTooDeeply);
            TreeVarVectorPtr vector = makeVector();
            vector->reserve(value.Size());
            for (const rapidjson::Value& element : value.GetArray())
                vector->push_back(convert(element, depth + 1));
            return tree_var_t(std::move(vector));
        }
        case rapidjson::kObjectType: {
            if (depth >= encoding::kMaxNestingDepth)
                throw std::runtime_error(kJsonNestedTooDeeply);
            TreeVarMapPtr map = makeMap();
            for (const auto& member : value.GetObject()) {
                // Every byte of the name, a NUL from an escape too; a later
                // member of the same name replaces an earlier one.
                std::string name(member.name.GetString(), member.name.GetStringLength());
                map->insert_or_assign(map->end(), std::move(name), convert(member.value, depth + 1));
            }
            return tree_var_t(std::move(map));
        }
    }
    return tree_var_t();
}

// Walks a tree depth first and sends its events to the writer. A throw leaves _path as it stood,
// so an object of this class serves one write; treeToJson makes a new one each time.
template <class Writer>
class TreeJsonWriter {
public:
    explicit TreeJsonWriter(Writer& writer) : _writer(writer) {}

    void write(const tree_var_t& value) {
        using Kind = tree_var_t::Kind;
        const auto& storage = value.storage();
        switch (value.kind()) {
            case Kind::Null:
            case Kind::Invalid: _writer.Null(); break;
            case Kind::Boolean: _writer.Bool(std::get<bool>(storage)); break;
            case Kind::Integer32: _writer.Int(std::get<int32_t>(storage)); break;
            case Kind::Integer64: _writer.Int64(std::get<int64_t>(storage)); break;
            case Kind::Double: {
                const double number = std::get<double>(storage);
                // JSON has no spelling for NaN or the infinities, so they are written as null and
                // do not read back as numbers.
                if (std::isfinite(number))
                    _writer.Double(number);
                else
                    _writer.Null();
                break;
            }
            case Kind::Text: text(std::get<std::string>(storage), false); break;
            case Kind::Vector: {
                const TreeVarVector& vector = value.vector();
                // Entered before StartArray, so a container that is refused writes nothing of
                // itself, though what came before it is already out.
                enter(&vector);
                _writer.StartArray();
                for (const tree_var_t& element : vector)
                    write(element);
                _writer.EndArray();
                leave();
                break;
            }
            case Kind::Map: {
                const TreeVarMap& map = value.map();
                enter(&map);
                _writer.StartObject();
                for (const auto& [key, element] : map) {
                    // A JSON name is always a string, so the number keys, int64_t at index 0 and
                    // double at index 1, are written as text.
                    switch (key.index()) {
                        case 0: text(std::to_string(std::get<int64_t>(key)), true); break;
                        case 1: text(streamText(std::get<double>(key)), true); break;
                        default: text(std::get<std::string>(key), true); break;
                    }
                    write(element);
                }
                _writer.EndObject();
                leave();
                break;
            }
        }
    }

private:
    void text(const std::string& bytes, bool isKey) {
        // Without this check the cast below would wrap: with a 32-bit SizeType, 4294967296 bytes
        // would be written as a string of length 0.
        if (bytes.size() > std::numeric_limits<rapidjson::SizeType>::max())
            throw std::length_error("json: string longer than 4294967295 bytes");
        const auto length = static_cast<rapidjson::SizeType>(bytes.size());
        if (isKey)
            _writer.Key(bytes.data(), length);
        else
            _writer.String(bytes.data(), length);
    }

    void enter(const void* container) {
        if (_path.size() >= static_cast<size_t>(encoding::kMaxNestingDepth))
            throw std::logic_error(kJsonNestedTooDeeply);
        // Only the containers still open are compared, by address. One vector held twice by the
        // same map is therefore no cycle and is written twice; one that holds itself is caught
        // when it is entered the second time. The depth check comes first, so a cycle of more
        // containers than the limit is reported as nesting.
        if (std::find(_path.begin(), _path.end(), container) != _path.end())
            throw std::logic_error(kJsonContainsCycle);
        _path.push_back(container);
    }
    void leave() { _path.pop_back(); }

    Writer& _writer;
    // The containers from the root to the one being written, outermost first; not owned. enter and
    // leave must pair up.
    std::vector<const void*> _path;
};

}  // namespace

// Tries int64_t, then uint64_t, then double, and takes an integer only if it used up the whole
// text. 9223372036854775807 is Signed, 9223372036854775808 Unsigned, 18446744073709551616 Double.
// A number below the signed range is Double too, as from_chars takes no minus sign for an unsigned
// type. "1.0" and "1e2" are Double by their spelling, whole as they are.
JsonNumber readJsonNumber(const char* text, size_t length) {
    const char* end = text + length;
    if (std::none_of(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; })) {
        int64_t integer = 0;
        if (const auto read = std::from_chars(text, end, integer); read.ec == std::errc() && read.ptr == end)
            return {JsonNumber::Kind::Signed, integer, 0, 0};
        uint64_t unsignedInteger = 0;
        if (const auto read = std::from_chars(text, end, unsignedInteger); read.ec == std::errc() && read.ptr == end)
            return {JsonNumber::Kind::Unsigned, 0, unsignedInteger, 0};
    }
    return {JsonNumber::Kind::Double, 0, 0, nearestDouble(text, length)};
}

// Needs NUL-terminated text. `errorOffset` is set only on failure, and the document then keeps the
// value it had, because Populate takes over a new root only when the generator returns true.
bool parseJson(const char* text, rapidjson::Document& document, size_t& errorOffset) {
    rapidjson::Reader reader;
    rapidjson::StringStream stream(text);
    rapidjson::ParseResult result;
    // Populate hands back the document, not the outcome, so the lambda leaves the parse result in
    // `result`. The handler is new for each parse and so counts from 0.
    auto generate = [&](rapidjson::Document& target) {
        DepthLimitedHandler handler{target};
        result = reader.Parse<kJsonParseFlags>(stream, handler);
        return !result.IsError();
    };
    document.Populate(generate);
    if (result.IsError()) {
        errorOffset = result.Offset();
        return false;
    }
    return true;
}

tree_var_t jsonToTree(const rapidjson::Value& value) { return convert(value, 0); }

// When the walk throws, the events sent so far stay in the caller's writer, and its text is
// incomplete.
void treeToJson(const tree_var_t& tree, JsonWriter& writer) { TreeJsonWriter<JsonWriter>(writer).write(tree); }
void treeToJson(const tree_var_t& tree, JsonPrettyWriter& writer) {
    TreeJsonWriter<JsonPrettyWriter>(writer).write(tree);
}

// An exception from the walk passes through, so the caller never gets half a text.
std::string treeToJsonText(const tree_var_t& tree, bool pretty) {
    detail::Json_OutputStringStream stream;
    if (pretty) {
        JsonPrettyWriter writer(stream);
        writer.SetIndent(' ', 4);
        treeToJson(tree, writer);
    } else {
        JsonWriter writer(stream);
        treeToJson(tree, writer);
    }
    return stream.take();
}

}  // namespace qm2
