// The writing half of the value-tree codec.
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <stdexcept>

#include "script/tree_codec.h"
#include "script/tree_key.h"

namespace qm2 {

namespace {

using namespace encoding;

// One map entry with its key normalised and classified.
struct KeyEntry {
    enum class Class : uint8_t { Whole = 0, OtherNumber = 1, Text = 2 };
    Class keyClass;
    double number;  // Whole and OtherNumber
    std::string_view text;  // Text
    const tree_var_t* value;
};

bool keyLess(const KeyEntry& a, const KeyEntry& b) {
    if (a.keyClass != b.keyClass)
        return a.keyClass < b.keyClass;
    if (a.keyClass == KeyEntry::Class::Text)
        return a.text < b.text;
    return a.number < b.number;
}

bool sameKey(const KeyEntry& a, const KeyEntry& b) { return !keyLess(a, b) && !keyLess(b, a); }

class TreeWriter {
public:
    TreeWriter(serialize_state_t& state, std::string& out) : _state(state), _out(out) {}

    void write(const tree_var_t& value, bool lenient) {
        using Kind = tree_var_t::Kind;
        switch (value.kind()) {
            case Kind::Null: put(kNil); break;
            case Kind::Boolean: put(std::get<bool>(value.storage()) ? kTrue : kFalse); break;
            case Kind::Integer32:
            case Kind::Integer64:
            case Kind::Double: writeNumber(_out, value.asNumber()); break;
            case Kind::Text: _state.strings.write(_out, std::get<std::string>(value.storage())); break;
            case Kind::Map: writeMap(value.map(), lenient); break;
            case Kind::Vector: writeVector(value.vector()); break;
            case Kind::Invalid:
                if (!lenient)
                    throw std::logic_error(kUnsupportedTypes);
                put(kNil);
                break;
        }
    }

private:
    void put(uint8_t tag) { _out.push_back(static_cast<char>(tag)); }

    // Every map is written in full wherever it occurs, so a container on the
    // way down to itself would never end; the path catches that, and the
    // depth bound keeps the message readable by every reader.
    void enter(const void* container) {
        if (_path.size() >= static_cast<size_t>(kMaxNestingDepth))
            throw std::logic_error(kNestedTooDeeply);
        if (std::find(_path.begin(), _path.end(), container) != _path.end())
            throw std::logic_error(kContainsCycle);
        _path.push_back(container);
    }
    void leave() { _path.pop_back(); }

    void writeVector(const TreeVarVector& vector) {
        enter(&vector);
        if (vector.empty()) {
            put(kEmptyArrayObject);
        } else {
            put(kArrayObject);
            for (const tree_var_t& element : vector)
                write(element, false);
            put(kEndOfArrayObject);
        }
        leave();
    }

    void addEntry(std::vector<KeyEntry>& entries, const tree_var_t& number, const tree_var_t* value) {
        const double d = number.asNumber();  // "numeric cast" for an integer a double cannot hold
        const bool whole = std::trunc(d) == d && d >= 1 && d <= 4294967295.0;
        entries.push_back({whole ? KeyEntry::Class::Whole : KeyEntry::Class::OtherNumber, d, {}, value});
    }

    // The entries of the map in the order they are written; of several keys
    // that normalise to one, the last in the map's own order is kept.
    std::vector<KeyEntry>& classify(const TreeVarMap& map) {
        // The lists live behind pointers, so a deeper level that adds one
        // leaves the references of the levels above it valid.
        const size_t level = _path.size() - 1;
        while (_scratch.size() <= level)
            _scratch.push_back(std::make_unique<std::vector<KeyEntry>>());
        std::vector<KeyEntry>& entries = *_scratch[level];
        entries.clear();
        for (const auto& [key, value] : map) {
            switch (key.index()) {
                case 0: addEntry(entries, tree_var_t(std::get<int64_t>(key)), &value); break;
                case 1: {
                    std::string text = streamText(std::get<double>(key));
                    if (std::optional<tree_var_t> number = keyTextNumber(text))
                        addEntry(entries, *number, &value);
                    else
                        entries.push_back({KeyEntry::Class::Text, 0, _madeTexts.emplace_back(std::move(text)), &value});
                    break;
                }
                default: {
                    const std::string& text = std::get<std::string>(key);
                    if (std::optional<tree_var_t> number = keyTextNumber(text))
                        addEntry(entries, *number, &value);
                    else
                        entries.push_back({KeyEntry::Class::Text, 0, text, &value});
                    break;
                }
            }
        }
        std::stable_sort(entries.begin(), entries.end(), keyLess);
        // Keep the last entry of each run of equal keys.
        size_t kept = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i + 1 < entries.size() && sameKey(entries[i], entries[i + 1]))
                continue;
            entries[kept++] = entries[i];
        }
        entries.resize(kept);
        return entries;
    }

    void writeMap(const TreeVarMap& map, bool lenient) {
        enter(&map);
        const std::vector<KeyEntry>& entries = classify(map);
        if (entries.empty()) {
            put(kEmptyTable);
            leave();
            return;
        }
        size_t next = 0;
        double expected = 1;
        for (; next < entries.size() && entries[next].keyClass == KeyEntry::Class::Whole &&
               entries[next].number == expected;
             ++next, ++expected) {
            if (next == 0)
                put(kArrayTableFromOne);
            write(*entries[next].value, false);
        }
        if (next < entries.size())
            put(next > 0 ? kStartOfHash : kHashTable);
        for (; next < entries.size(); ++next) {
            const KeyEntry& entry = entries[next];
            if (entry.keyClass == KeyEntry::Class::Text)
                _state.strings.write(_out, entry.text);
            else
                writeNumber(_out, entry.number);
            write(*entry.value, lenient);
        }
        put(kEndOfTable);
        leave();
    }

    serialize_state_t& _state;
    std::string& _out;
    std::vector<const void*> _path;
    std::vector<std::unique_ptr<std::vector<KeyEntry>>> _scratch;  // one list of entries per depth, reused
    std::deque<std::string> _madeTexts;  // texts that double keys turned into, kept for the call
};

}  // namespace

bool serialize(serialize_state_t& state, const tree_var_t& value, std::string& out, bool lenient) {
    TreeWriter(state, out).write(value, lenient);
    return true;
}

std::string serialize(const tree_var_t& value) {
    serialize_state_t state;
    std::string out;
    serialize(state, value, out, false);
    return out;
}

}  // namespace qm2
