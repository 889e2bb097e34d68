/*
 * Keeps one installation's record in memory and hands its text to the cache writer when an entry
 * changes. open() loads the file and sets the path, and note() updates one entry and queues the
 * whole text. A non-empty path marks the record as open, and the mutex guards path and map
 * together.
 */
#include "bundle/named_bundle_record.h"

#include <vector>

#include "bundle/cache_writer.h"
#include "bundle/res_collector.h"
#include "engine/fs/file.h"

namespace bundle {

NamedBundleRecord& NamedBundleRecord::instance() {
    static NamedBundleRecord record;
    return record;
}

void NamedBundleRecord::open(const std::string& identity) {
    const std::string path = std::string(ResCollector::kDataFolder) + "/" + kNamedBundlesPrefix + identity;
    engine::file::ByteBuffer read;
    engine::file::readFile(path, read, engine::Silent);
    // Parsed before the lock is taken, so that the mutex is held only for the exchange.
    NamedBundles record = readNamedBundles(std::string_view(reinterpret_cast<const char*>(read.data()), read.size()));
    std::lock_guard lock(_mutex);
    _path = path;
    _record = std::move(record);
}

void NamedBundleRecord::close() {
    std::lock_guard lock(_mutex);
    _path.clear();
    _record.clear();
}

std::string NamedBundleRecord::path() const {
    std::lock_guard lock(_mutex);
    return _path;
}

void NamedBundleRecord::note(const std::string& configuration, const std::string& bundleName) {
    std::string text;
    std::string path;
    {
        std::lock_guard lock(_mutex);
        if (_path.empty() || configuration.empty())
            return;
        // Inserts only a new configuration; otherwise `at` holds the former bundle name, and an
        // equal one returns without a write.
        auto [at, added] = _record.try_emplace(configuration, bundleName);
        if (!added && at->second == bundleName)
            return;
        at->second = bundleName;
        text = writeNamedBundles(_record);
        path = _path;
    }
    // Replaced whole (a temporary beside it, renamed over it), off the main
    // thread; the release waits for the writer, so the next start reads it.
    ThreadFileWrite::instance().add(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace bundle
