#pragma once
// Captures what the code under test writes to std::cout (the engine log and
// the host logger both write there), or to another stream it is given
// (std::cerr), for as long as the object lives. A test
// may read it while worker threads still write: the text is kept under a
// lock of its own.
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace test_support {

class StdoutCapture {
public:
    explicit StdoutCapture(std::ostream& stream = std::cout) : _stream(stream), _old(stream.rdbuf(&_buffer)) {}
    ~StdoutCapture() { _stream.rdbuf(_old); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    std::string text() const { return _buffer.text(); }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    // How often the part occurs in what was written.
    size_t count(const std::string& part) const {
        const std::string written = text();
        size_t found = 0;
        for (size_t at = written.find(part); at != std::string::npos; at = written.find(part, at + 1))
            ++found;
        return found;
    }

private:
    // No put area: every write reaches xsputn or overflow, under the lock.
    class LockedBuffer : public std::streambuf {
    public:
        std::string text() const {
            std::lock_guard hold(_mutex);
            return _text;
        }

    protected:
        std::streamsize xsputn(const char* bytes, std::streamsize count) override {
            std::lock_guard hold(_mutex);
            _text.append(bytes, static_cast<size_t>(count));
            return count;
        }
        int_type overflow(int_type c) override {
            if (traits_type::eq_int_type(c, traits_type::eof()))
                return traits_type::not_eof(c);
            std::lock_guard hold(_mutex);
            _text += traits_type::to_char_type(c);
            return c;
        }

    private:
        mutable std::mutex _mutex;
        std::string _text;
    };

    LockedBuffer _buffer;
    std::ostream& _stream;
    std::streambuf* _old;
};

}  // namespace test_support
