/*
 * Converts dynamically typed values to plain C++ types and defines the order of map keys. Each
 * conversion switches on the stored kind: a kind it does not accept ends in typeCast, a number
 * that would change its value in numericCast. The key order and asNumber share exactDouble, so
 * both refuse an integer that a double would round. Container access runs through mapPtr and
 * vectorPtr, which check the kind, and yields the shared container itself, so a change made
 * through one value shows in every value holding it.
 */
#include "script/tree_var.h"

#include <cmath>
#include <cstdio>

namespace qm2 {

namespace {

// Both powers are exact as doubles, whereas 2^63 - 1 would round up to 2^63; the range tests
// therefore use them as exclusive upper bounds.
constexpr double kTwoTo31 = 2147483648.0;
constexpr double kTwoTo63 = 9223372036854775808.0;

// Being noreturn, these two can end a switch branch of a function that must return a value.
[[noreturn]] void typeCast() { throw tree_var_cast_error("type cast"); }
[[noreturn]] void numericCast() { throw tree_var_cast_error("numeric cast"); }

// The integer as a double, or nothing when the double would be another number.
bool exactDouble(int64_t value, double& out) {
    // The round trip exposes rounding: 9007199254740993 (2^53 + 1) becomes 9007199254740992, which
    // differs, so the answer is false and out stays untouched.
    const double d = static_cast<double>(value);
    // 2^63 is the one double an int64 rounds to that is outside the int64 range.
    if (d >= kTwoTo63 || static_cast<int64_t>(d) != value)
        return false;
    out = d;
    return true;
}

// NaN is tested before the conversion, so even an integer that a double cannot hold has a place
// before NaN instead of throwing.
bool integerLess(int64_t integer, double number) {
    if (std::isnan(number))
        return true;
    double converted;
    if (!exactDouble(integer, converted))
        throw std::overflow_error("conversion");
    return converted < number;
}

// Orders two double keys. A NaN on the right is greater unless the left is NaN too, and a NaN on
// the left fails the plain comparison, so two NaNs count as equal.
bool numberLess(double integerAsDouble, double number) {
    if (std::isnan(number))
        return !std::isnan(integerAsDouble);
    return integerAsDouble < number;
}

}  // namespace

// The variant index decides the path: 0 is an integer, 1 a double, 2 a text. Since a mixed
// comparison can throw, so can a lookup or insertion in a map that holds both number kinds.
bool detail::tree_var_map_compare::operator()(const tree_var_index_t& a, const tree_var_index_t& b) const {
    const size_t ka = a.index();
    const size_t kb = b.index();
    if (ka == 2 || kb == 2) {
        if (ka != 2)
            return true;  // a number before every text
        if (kb != 2)
            return false;
        return std::get<2>(a).compare(std::get<2>(b)) < 0;
    }
    // Two integers are compared without going through double, so neighbours such as 2^53 and 2^53
    // + 1 remain separate keys.
    if (ka == 0 && kb == 0)
        return std::get<0>(a) < std::get<0>(b);
    if (ka == 1 && kb == 1)
        return numberLess(std::get<1>(a), std::get<1>(b));
    if (ka == 0)
        return integerLess(std::get<0>(a), std::get<1>(b));
    // a is a double, b an integer: a < b exactly when b is not below or equal to a.
    const double number = std::get<1>(a);
    const int64_t integer = std::get<0>(b);
    // NaN comes after every integer, the mirror of integerLess, and again needs no conversion.
    if (std::isnan(number))
        return false;
    double converted;
    if (!exactDouble(integer, converted))
        throw std::overflow_error("conversion");
    return number < converted;
}

std::shared_ptr<TreeVarVector> makeVector() { return std::make_shared<TreeVarVector>(); }
std::shared_ptr<TreeVarMap> makeMap() { return std::make_shared<TreeVarMap>(); }

// The longest %g results, such as -1.23457e-308, fit the buffer with room to spare, so length is
// the true text length.
std::string streamText(double value) {
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%g", value);
    return std::string(buffer, static_cast<size_t>(length));
}

// The reference points into this value and holds until another alternative is assigned to it.
const TreeVarMapPtr& tree_var_t::mapPtr() const {
    const auto* map = std::get_if<TreeVarMapPtr>(&_value);
    if (!map)
        typeCast();
    return *map;
}

const TreeVarVectorPtr& tree_var_t::vectorPtr() const {
    const auto* vector = std::get_if<TreeVarVectorPtr>(&_value);
    if (!vector)
        typeCast();
    return *vector;
}

std::string tree_var_t::takeText() {
    auto* text = std::get_if<std::string>(&_value);
    if (!text)
        typeCast();
    return std::move(*text);
}

// Constness covers the pointer and not the container, so a const value still gives write access.
// The stored pointer must not be null.
TreeVarMap& tree_var_t::map() const { return *mapPtr(); }
TreeVarVector& tree_var_t::vector() const { return *vectorPtr(); }

// The result points into the map's node and survives other insertions, but not the erasure of its
// entry.
const tree_var_t* tree_var_t::find(const tree_var_index_t& key) const {
    const TreeVarMap& entries = map();
    const auto found = entries.find(key);
    return found == entries.end() ? nullptr : &found->second;
}

// Doubles keep six significant digits here: 1234567.5 gives 1.23457e+06.
std::string tree_var_t::asString() const {
    switch (kind()) {
        case Kind::Text: return std::get<std::string>(_value);
        case Kind::Integer32: return std::to_string(std::get<int32_t>(_value));
        case Kind::Integer64: return std::to_string(std::get<int64_t>(_value));
        case Kind::Double: return streamText(std::get<double>(_value));
        case Kind::Boolean: return std::get<bool>(_value) ? "1" : "0";
        default: typeCast();
    }
}

// Doubles and texts are refused with a type cast, although asInteger does accept whole doubles.
bool tree_var_t::asBool() const {
    switch (kind()) {
        case Kind::Integer32: return std::get<int32_t>(_value) != 0;
        case Kind::Integer64: return std::get<int64_t>(_value) != 0;
        case Kind::Boolean: return std::get<bool>(_value);
        default: typeCast();
    }
}

// Narrows without loss or throws: the double 3.0 gives 3, while 3.5 is a numeric cast.
int32_t tree_var_t::asInteger() const {
    switch (kind()) {
        case Kind::Integer32: return std::get<int32_t>(_value);
        case Kind::Integer64: {
            const int64_t value = std::get<int64_t>(_value);
            if (value < INT32_MIN || value > INT32_MAX)
                numericCast();
            return static_cast<int32_t>(value);
        }
        case Kind::Double: {
            // The range test comes first: truncating a double outside the
            // target range is undefined, and NaN fails every comparison.
            const double value = std::get<double>(_value);
            if (!(value >= -kTwoTo31 && value < kTwoTo31))
                numericCast();
            const auto truncated = static_cast<int32_t>(value);
            // Catches a lost fraction: 2147483647.5 passes the range test, truncates to 2147483647
            // and then differs.
            if (static_cast<double>(truncated) != value)
                numericCast();
            return truncated;
        }
        case Kind::Boolean: return std::get<bool>(_value) ? 1 : 0;
        default: typeCast();
    }
}

int64_t tree_var_t::asInteger64() const {
    switch (kind()) {
        case Kind::Integer32: return std::get<int32_t>(_value);
        case Kind::Integer64: return std::get<int64_t>(_value);
        case Kind::Double: {
            const double value = std::get<double>(_value);
            // The largest double below 2^63 is 2^63 - 1024, so whatever passes can be cast to
            // int64_t.
            if (!(value >= -kTwoTo63 && value < kTwoTo63))
                numericCast();
            const auto truncated = static_cast<int64_t>(value);
            if (static_cast<double>(truncated) != value)
                numericCast();
            return truncated;
        }
        case Kind::Boolean: return std::get<bool>(_value) ? 1 : 0;
        default: typeCast();
    }
}

// Every int32_t is exact as a double, so just the 64-bit case needs the check.
double tree_var_t::asNumber() const {
    switch (kind()) {
        case Kind::Integer32: return std::get<int32_t>(_value);
        case Kind::Double: return std::get<double>(_value);
        case Kind::Integer64: {
            double converted;
            if (!exactDouble(std::get<int64_t>(_value), converted))
                numericCast();
            return converted;
        }
        case Kind::Boolean: return std::get<bool>(_value) ? 1.0 : 0.0;
        default: typeCast();
    }
}

}  // namespace qm2
