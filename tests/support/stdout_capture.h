#pragma once
// Captures what the code under test writes to std::cout (the engine log and
// the host logger both write there) for as long as the object lives.
#include <iostream>
#include <sstream>
#include <string>

namespace test_support {

class StdoutCapture {
public:
    StdoutCapture() : _old(std::cout.rdbuf(_buffer.rdbuf())) {}
    ~StdoutCapture() { std::cout.rdbuf(_old); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    std::string text() const { return _buffer.str(); }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    std::stringstream _buffer;
    std::streambuf* _old;
};

}  // namespace test_support
