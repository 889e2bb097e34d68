#pragma once
// The installation's record of the bundle each configuration of its runs
// last named (named_bundles.h), kept up to date by this process: opened at
// the start once the installation's identity is known, noted whenever a
// configuration's bundle is installed from data/ (read from its copy or
// downloaded), written in the background through the cache writer only when
// a line changes. Main thread.
#include <mutex>
#include <string>

#include "bundle/named_bundles.h"

namespace bundle {

class NamedBundleRecord {
public:
    static NamedBundleRecord& instance();

    // Reads data/<kNamedBundlesPrefix><identity> (absent: an empty record);
    // until it is called, note() keeps nothing (tools and tests).
    void open(const std::string& identity);
    // Forgets the record (tests).
    void close();
    // The configuration's bundle is now `bundleName`.
    void note(const std::string& configuration, const std::string& bundleName);
    // The record's path below the writable folder ("data/named-bundles-..."),
    // empty while not open.
    std::string path() const;

private:
    NamedBundleRecord() = default;
    mutable std::mutex _mutex;
    std::string _path;
    NamedBundles _record;
};

}  // namespace bundle
