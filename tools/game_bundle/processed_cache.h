#pragma once
// What the publication in place made of the game folder's files that take
// long to process (a picture decoded for its mask, a font page turned into
// its grey distance), so that a file whose bytes did not change is not
// processed again: the items it gave are taken whole, their content files
// as that publication holds them.
//
// The cache is a file of the publication itself (kProcessedCacheFile),
// written and put in place with it in one step, so that it never describes
// other files than those beside it. It lists, for each processed file, its
// path, how it was processed, the SHA-256 of its bytes and the items it
// gave, each with the SHA-256 of its content file. It is checked when it is
// read: a cache of another version, or damaged in any way (its own SHA-256
// at the end fails), is not used, and an entry whose content files the
// publication no longer holds with those bytes is not used either; the file
// is then processed again, as on a first publication.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/bundle_writer/bundle_writer.h"

namespace game_bundle {

class ProcessedCache {
public:
    // Reads the cache of the publication in `output` (none when there is no
    // such folder or file). A cache that cannot be used is said in
    // `problem` (empty otherwise) and left out.
    void load(const std::filesystem::path& output, std::string& problem);

    // The items the file `path`, whose bytes have the SHA-256 `sum`, gave
    // when processed as `how`, with their content files as the publication
    // holds them; false when it must be processed.
    bool find(const std::string& how, const std::string& path, const std::string& sum,
              std::vector<bundle_writer::BundleItem>& items);
    // Notes that the file gave the bundle's items `first` to `end`
    // (processed now or found).
    void note(const std::string& how, const std::string& path, const std::string& sum, size_t first, size_t end);

    // The cache of the new publication: every file noted, each item with the
    // SHA-256 of its content file among `files`.
    bundle_writer::PublishedFile file(const bundle_writer::BundleFile& bundle,
                                      const std::vector<bundle_writer::PublishedFile>& files) const;

    // How many files find took from the cache.
    size_t taken() const { return _taken; }
    // How many files were noted, taken or processed.
    size_t noted() const { return _noted.size(); }

private:
    struct Item {
        bundle_writer::BundleItem record;  // every field but the content
        std::string fileSum;               // SHA-256 of its content file
    };
    struct Entry {
        std::string sum;  // of the file's bytes
        std::vector<Item> items;
    };
    struct Noted {
        std::string how;
        std::string path;
        std::string sum;
        size_t first = 0;
        size_t end = 0;
    };

    std::filesystem::path _output;
    std::map<std::pair<std::string, std::string>, Entry> _entries;  // by how and path
    std::vector<Noted> _noted;
    size_t _taken = 0;
};

// The SHA-256 of the bytes, as 32 bytes.
std::string sha256(const void* data, size_t size);

}  // namespace game_bundle
