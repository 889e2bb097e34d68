#pragma once
// Shared helpers of the file-system tests: temporary host folders, host
// files, captured log output and zip archives made by real tools.
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/stdout_capture.h"

namespace fstest {

// A fresh folder under the system's temporary folder, removed with
// everything in it at the end of the scope. path() ends with "/".
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return _path; }
    std::string operator/(const std::string& name) const { return _path + name; }

private:
    std::string _path;
};

void writeHostFile(const std::string& path, const std::string& bytes);
std::string readHostFile(const std::string& path);
bool hostFileExists(const std::string& path);
void makeHostFolder(const std::string& path);
// The names in a host folder, sorted.
std::vector<std::string> listHostFolder(const std::string& path);

std::string toString(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> toBytes(const std::string& text);
// Bytes that do not repeat in any short pattern, so that misplaced reads show.
std::string patternBytes(size_t size, unsigned seed = 1);

// Everything written to std::cout (the engine log) while it lives.
using test_support::StdoutCapture;

struct ZipItem {
    std::string name;
    std::string content;
};

enum class ZipTool {
    ZipDeflated,     // the zip command
    ZipStored,       // zip -0
    PythonDeflated,  // Python's zipfile
    PythonStored,
};
const char* toolName(ZipTool tool);

// Builds an archive holding the items in order; the zip command cannot
// make an archive without items. Throws std::runtime_error when the tool fails.
void makeZip(const std::string& archivePath, const std::vector<ZipItem>& items, ZipTool tool);
std::string makeZipBytes(const std::vector<ZipItem>& items, ZipTool tool);

// Offset of the first entry's data in an archive that starts with its local header.
size_t firstEntryDataOffset(const std::string& archive);

}  // namespace fstest
