#pragma once
// Items as the publishing tools put them into a bundle: named by their full
// lookup name, identified by a 64-bit hash of it, deflated, in the block the
// loader delivers first, each kind with the record fields the run-time reads.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/bundle_writer/bundle_writer.h"

namespace bundle_writer {

// A file's whole content; std::runtime_error naming the file when it cannot be read.
std::string readWholeFile(const std::filesystem::path& path);

// Every script file (".lua") below `folder`, keyed as the module loader asks
// for it: "/" and its path from `root`, with its scriptText.
void addScripts(BundleFile& out, const std::filesystem::path& root, const std::filesystem::path& folder);
// A script's text as the bundle holds it: the file's, or a line feed for a
// file that holds nothing (or only a byte-order mark), which the terminal
// would take for a missing script.
std::string scriptText(std::string text);

// Publishes what the terminal runs as the whole content of `output`
// (tools/bundle_writer/publication.h): the enciphered bundle under its name
// and key, every item's cache file, and the files of `source` that go beside
// the bundle as they are (files at its top: the configurations,
// "config.html" among them, and the service screen's font). std::runtime_error naming
// the file or the step that failed; the output folder then is as it was.
// The files of that publication, in the order it writes them.
std::vector<PublishedFile> publicationFiles(const BundleFile& bundle, const std::filesystem::path& source,
                                            const std::string& bundleName, uint64_t key,
                                            const std::vector<std::string>& besideTheBundle);
void publishFolder(const BundleFile& bundle, const std::filesystem::path& source, const std::filesystem::path& output,
                   const std::string& bundleName, uint64_t key,
                   const std::vector<std::string>& besideTheBundle = {"config.html"});

// An item's identity, which names its content file: the hash of its name
// (the item's lookup key, unique in a bundle) and a hash of its content.
// An item whose content changes under the same name so gets another
// content file, which a terminal that keeps the earlier one's in its data
// folder fetches anew (it takes a kept file by its name and size).
uint64_t itemIdentity(const std::string& name, const std::string& content);
// The first 8 hexadecimal digits of the content file of every item of the
// name: its name's hash.
std::string itemFilePrefix(const std::string& name);

// An item of block 0, deflated.
BundleItem publishedItem(const std::string& name, uint8_t kind, std::string content);

// The largest side of a picture the image record's 16-bit sizes hold.
constexpr int kMaxPictureSide = 65535;

// An image item whose record gives the stored size; std::runtime_error,
// giving the limit, for a size the record cannot hold.
BundleItem publishedImage(const std::string& name, std::string content, int width, int height);

// A sound item of an Ogg Vorbis file with its length in the record.
BundleItem publishedSound(const std::string& name, std::string oggBytes);

// The length of an Ogg Vorbis file in milliseconds: the last page's granule
// position over the identification header's sample rate; 0 when unreadable.
uint32_t oggDurationMs(const std::string& bytes);

}  // namespace bundle_writer
