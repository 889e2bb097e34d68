#pragma once
// The dynamically typed value tree: null, text, numbers, booleans, maps and
// vectors nested to any depth. Maps and vectors are shared, never copied, when
// a value is copied, so one container may be reached from several places.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qm2 {

// Failed conversion or container access: "type cast" for a value of the wrong
// kind, "numeric cast" for a number out of range or not integral.
class tree_var_cast_error : public std::runtime_error {
public:
    explicit tree_var_cast_error(const char* text) : std::runtime_error(text) {}
};

// A map key: an integer, a double or a text.
using tree_var_index_t = std::variant<int64_t, double, std::string>;

namespace detail {

// Numbers before texts; an integer and a double compare by numeric value, so
// the integer 1 and the double 1.0 are one key. Every NaN is one key placed
// after every other number, which keeps the order a strict weak order.
// Comparing an integer that a double cannot hold exactly with a double throws
// std::overflow_error("conversion").
struct tree_var_map_compare {
    bool operator()(const tree_var_index_t& a, const tree_var_index_t& b) const;
};

}  // namespace detail

class tree_var_t;
using TreeVarMap = std::map<tree_var_index_t, tree_var_t, detail::tree_var_map_compare>;
using TreeVarVector = std::vector<tree_var_t>;
using TreeVarMapPtr = std::shared_ptr<TreeVarMap>;
using TreeVarVectorPtr = std::shared_ptr<TreeVarVector>;

std::shared_ptr<TreeVarVector> makeVector();
std::shared_ptr<TreeVarMap> makeMap();

// The text a standard output stream gives a double by default (%g, six
// significant digits): 0.5, 3, 1.23457e+06, 1e-05, inf, nan.
std::string streamText(double value);

class tree_var_t {
public:
    // The alternatives in their declared order; the index of each is its kind.
    using Storage =
        std::variant<std::monostate, std::string, int32_t, double, int64_t, bool, TreeVarMapPtr, TreeVarVectorPtr>;
    enum class Kind : int8_t {
        Null = 0,
        Text = 1,
        Integer32 = 2,
        Double = 3,
        Integer64 = 4,
        Boolean = 5,
        Map = 6,
        Vector = 7,
        // Left by an allocation failure in the middle of an assignment.
        Invalid = -1,
    };

    tree_var_t() = default;
    tree_var_t(bool value) : _value(value) {}
    tree_var_t(int32_t value) : _value(value) {}
    tree_var_t(int64_t value) : _value(value) {}
    tree_var_t(double value) : _value(value) {}
    tree_var_t(std::string value) : _value(std::move(value)) {}
    tree_var_t(const char* value) : _value(std::string(value)) {}
    tree_var_t(TreeVarMapPtr map) : _value(std::move(map)) {}
    tree_var_t(TreeVarVectorPtr vector) : _value(std::move(vector)) {}

    // Takes over the other value's alternative and payload.
    void assign(tree_var_t&& other) { _value = std::move(other._value); }

    Kind kind() const {
        return _value.valueless_by_exception() ? Kind::Invalid : static_cast<Kind>(_value.index());
    }
    bool isNull() const { return kind() == Kind::Null; }
    bool isMap() const { return kind() == Kind::Map; }
    bool isVector() const { return kind() == Kind::Vector; }
    bool isText() const { return kind() == Kind::Text; }

    // The shared container of a map or vector value; "type cast" otherwise.
    TreeVarMap& map() const;
    TreeVarVector& vector() const;
    const TreeVarMapPtr& mapPtr() const;
    const TreeVarVectorPtr& vectorPtr() const;

    // Map element by key: a missing key is inserted with a null value first.
    tree_var_t& operator[](const tree_var_index_t& key) const { return map()[key]; }
    // Map lookup without insertion: null when the key is missing.
    const tree_var_t* find(const tree_var_index_t& key) const;
    // Vector append; a container inside the appended value stays shared.
    void push_back(tree_var_t value) const { vector().push_back(std::move(value)); }

    std::string asString() const;
    bool asBool() const;
    int32_t asInteger() const;
    int64_t asInteger64() const;
    double asNumber() const;

    const Storage& storage() const { return _value; }
    // Moves the text out of a text value, leaving an empty text; "type cast" otherwise.
    std::string takeText();

private:
    Storage _value;
};

}  // namespace qm2
