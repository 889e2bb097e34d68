#pragma once
// The two exception classes of the SAS codec that are not standard ones.
#include <exception>
#include <stdexcept>

namespace sas {

// A data operation that the connector (or the message) does not provide.
// It carries no text of its own: what() is std::exception's.
class error_not_implemented : public std::exception {};

// A received byte that is not two BCD digits.
class error_bcd_bad_format : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace sas
