// The reading half of the value-tree codec.
#include <stdexcept>

#include "script/tree_codec.h"

namespace qm2 {

namespace {

using namespace encoding;
using Kind = Token::Kind;

// The smallest magnitude that no longer fits a positive int64_t; both magnitude cases of read test
// against it.
constexpr uint64_t kTwoTo63 = uint64_t(1) << 63;

// Takes the key apart by its kind and widens both integer widths to int64_t, so a 32-bit 1 and a
// 64-bit 1 are one key. A boolean becomes 0 or 1 and therefore meets those integers as well. A
// null key lands in the default and throws.
tree_var_index_t toKey(tree_var_t&& key) {
    using ValueKind = tree_var_t::Kind;
    switch (key.kind()) {
        case ValueKind::Text: return key.takeText();
        case ValueKind::Integer32: return int64_t(std::get<int32_t>(key.storage()));
        case ValueKind::Integer64: return std::get<int64_t>(key.storage());
        case ValueKind::Double: return std::get<double>(key.storage());
        case ValueKind::Boolean: return int64_t(std::get<bool>(key.storage()) ? 1 : 0);
        case ValueKind::Map:
        case ValueKind::Vector: throw std::runtime_error("objects or arrays are not supported in the json index");
        default: throw tree_var_cast_error("type cast");
    }
}

// A recursive descent over the tokens: read handles one value and comes back to itself through
// readMap and readVector. The table list lives in the caller's state, so it outlasts a reader and
// a later value can refer to a map of an earlier one.
class TreeReader {
public:
    TreeReader(unserialize_state_t& state, std::string_view data, size_t position)
        : _state(state), _in(data, position) {}

    // The tag goes out beside the value because the container loops recognise their closing marker
    // by it. Nested reads use tags of their own, so for a container the caller gets the opening
    // tag.
    tree_var_t read(uint8_t& tag) {
        const Token token = _in.next();
        tag = token.tag;
        switch (token.kind) {
            case Kind::Nil: return tree_var_t();
            case Kind::True: return tree_var_t(true);
            case Kind::False: return tree_var_t(false);
            case Kind::SmallInteger: return tree_var_t(static_cast<int32_t>(token.integer));
            case Kind::PositiveMagnitude:
                if (token.magnitude >= kTwoTo63)
                    throw std::overflow_error("conversion");
                return tree_var_t(static_cast<int64_t>(token.magnitude));
            case Kind::NegativeMagnitude:
                // At 2^63 and beyond the value turns into a double; below it the cast and the
                // negation both stay inside int64_t.
                if (token.magnitude >= kTwoTo63)
                    return tree_var_t(-static_cast<double>(token.magnitude));
                return tree_var_t(-static_cast<int64_t>(token.magnitude));
            case Kind::Double: return tree_var_t(token.number);
            case Kind::String: return tree_var_t(std::string(token.text));
            case Kind::HashTable:
            case Kind::ArrayTable:
            case Kind::EmptyTable: return readMap(token);
            case Kind::TableReference: return reference(token.index);
            case Kind::ArrayObject:
            case Kind::EmptyArrayObject: return readVector(token.kind == Kind::ArrayObject);
        }
        failRead("type");
    }

    size_t position() const { return _in.position(); }

private:
    // Counts the open maps and vectors together; kMaxNestingDepth levels pass and the next one
    // fails.
    void enterLevel() {
        if (++_depth > kMaxNestingDepth)
            failRead("depth");
    }

    // The index numbers maps in the order they were opened, from 0, and the result shares the map
    // instead of copying it. Refusing a map that is still being filled keeps cycles out: a
    // reference to 0 inside table 0 finds complete[0] false.
    tree_var_t reference(uint32_t index) {
        if (index >= _state.tables.size())
            failRead("table reference");
        if (!_state.complete[index])
            failRead("table cycle");
        return tree_var_t(_state.tables[index]);
    }

    tree_var_t readMap(const Token& opening) {
        enterLevel();
        TreeVarMapPtr map = makeMap();
        const size_t index = _state.tables.size();
        // Registered before its contents are read, so an outer map gets a lower index than the
        // maps inside it. An empty table takes an index too.
        _state.tables.push_back(map);
        _state.complete.push_back(false);
        if (opening.kind == Kind::HashTable)
            readHash(*map);
        else if (opening.kind == Kind::ArrayTable)
            readArrayPart(*map, opening.integer);
        _state.complete[index] = true;
        --_depth;
        return tree_var_t(std::move(map));
    }

    // Gives consecutive keys to the values, starting at key: with 1, the first two values get 1
    // and 2.
    void readArrayPart(TreeVarMap& map, int64_t key) {
        for (;;) {
            uint8_t tag;
            tree_var_t value = read(tag);
            if (tag == kEndOfTable)
                return;
            if (tag == kStartOfHash) {
                // readHash consumes the end marker of the whole table, so nothing is left to read
                // here.
                readHash(map);
                return;
            }
            // Array keys ascend, so the end is the place to insert.
            map.insert_or_assign(map.end(), tree_var_index_t(key++), std::move(value));
        }
    }

    // Reads key and value pairs; the end marker is looked for just where a key is due.
    void readHash(TreeVarMap& map) {
        for (;;) {
            uint8_t tag;
            tree_var_t key = read(tag);
            if (tag == kEndOfTable)
                return;
            tree_var_index_t index = toKey(std::move(key));
            tree_var_t value = read(tag);
            // Writers put keys in ascending order, so the end is the likely
            // place; a key read twice keeps the value read last.
            map.insert_or_assign(map.end(), std::move(index), std::move(value));
        }
    }

    // Vectors are not entered in the table list, so they do not shift the indexes that references
    // use. The empty form has no end marker to read.
    tree_var_t readVector(bool hasElements) {
        enterLevel();
        TreeVarVectorPtr vector = makeVector();
        while (hasElements) {
            uint8_t tag;
            tree_var_t value = read(tag);
            if (tag == kEndOfArrayObject)
                break;
            vector->push_back(std::move(value));
        }
        --_depth;
        return tree_var_t(std::move(vector));
    }

    unserialize_state_t& _state;
    TokenReader _in;
    int _depth = 0;
};

}  // namespace

// The three outputs are set after the read has succeeded, so an exception leaves them as they
// were. The state does keep maps registered before the failure, with those unfinished still marked
// incomplete.
void unserialize(tree_var_t& result, unserialize_state_t& state, std::string_view data, size_t& pos,
                 uint8_t& tag) {
    TreeReader reader(state, data, pos);
    uint8_t readTag;
    tree_var_t value = reader.read(readTag);
    result.assign(std::move(value));
    pos = reader.position();
    tag = readTag;
}

// Starts with a fresh state, so table references count from this data alone.
tree_var_t unserialize(std::string_view data) {
    unserialize_state_t state;
    tree_var_t result;
    size_t pos = 0;
    uint8_t tag;
    unserialize(result, state, data, pos, tag);
    return result;
}

}  // namespace qm2
