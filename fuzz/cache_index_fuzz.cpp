// The loader's acceptance of a cache file against its bundle entry: the
// first 8 bytes give the entry's name hash, the rest is the file. The check
// must reject or decode without crashing, and never throw (a damaged zlib
// stream is a rejection).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bundle/res_collector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    bundle::CompiledResInfoItem item;
    std::memcpy(&item.nameHash, data, 8);
    std::vector<uint8_t> file(data + 8, data + size);
    item.size = static_cast<uint32_t>(file.size());
    const std::string name = bundle::ResCollector::instance().getCacheFileName(item);
    if (name.size() < 18)
        __builtin_trap();
    const int result = bundle::ResCollector::verifyCachedFile(item, file);
    if (result != 1 && result != -1)
        __builtin_trap();
    return 0;
}
