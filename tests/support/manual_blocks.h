#pragma once
// The worked examples of the manual (docs/*.md) and its table rows, read by
// the tests that hold them to the code. An example is the fenced block that follows its marker
// line, "<!-- checked: NAME -->"; its text is what lies between the fences,
// each line ending in a line feed. A hexadecimal block lists bytes as pairs
// of hexadecimal digits separated by blanks; a "#" begins a comment that
// runs to the end of its line.
#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/source_dir.h"

namespace test_support {

// The text of the block NAME in docs/<page>; std::runtime_error when the page,
// the marker or its block is missing, so that a test of a lost example fails.
inline std::string manualBlock(const std::string& page, const std::string& name) {
    const std::filesystem::path path = sourceDir() / "docs" / page;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    const std::string marker = "<!-- checked: " + name + " -->";
    std::string line;
    bool marked = false;
    while (std::getline(in, line)) {
        if (line == marker) {
            marked = true;
            break;
        }
    }
    if (!marked)
        throw std::runtime_error(page + " has no example " + name);
    if (!std::getline(in, line) || line.rfind("```", 0) != 0)
        throw std::runtime_error(page + ": the example " + name + " is not followed by a fenced block");
    std::string text;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0)
            return text;
        text += line + "\n";
    }
    throw std::runtime_error(page + ": the block of " + name + " does not end");
}

// The bytes a hexadecimal block lists.
inline std::vector<uint8_t> hexBlockBytes(const std::string& block) {
    std::vector<uint8_t> bytes;
    std::istringstream lines(block);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        while (words >> word) {
            if (word.size() != 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
                !std::isxdigit(static_cast<unsigned char>(word[1])))
                throw std::runtime_error("not a byte in a hexadecimal block: '" + word + "'");
            bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
        }
    }
    return bytes;
}

// The same bytes as a string.
inline std::string hexBlockText(const std::string& block) {
    const std::vector<uint8_t> bytes = hexBlockBytes(block);
    return std::string(bytes.begin(), bytes.end());
}

// The line of docs/<page> that starts with `start` (a table row by its first
// cell), or "" when none does, for a test that holds a row to the code.
inline std::string pageLine(const std::string& page, const std::string& start) {
    std::ifstream in(sourceDir() / "docs" / page);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            return line;
    return "";
}

// Bytes as a hexadecimal block would list them, sixteen to a line: what a
// failing test prints, ready to be put into the manual.
inline std::string hexDump(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
        out += (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
    }
    return out;
}

}  // namespace test_support
