#pragma once
// A publication: the whole content of the folder a terminal runs from (its
// configurations, the compiled bundle and every item's content file), put
// in place whole or not at all. A terminal reading the output folder finds
// the previous publication whole or the new one whole, never a mix:
//
//   - the new publication is written apart, into a staging folder beside
//     the output folder (".<name>.XXXXXX", as every temporary of the
//     program is named), every file created anew, written whole, checked
//     and flushed to the disk, then the staging folder itself; a file that
//     the output folder holds already with the same bytes (a picture or
//     sound of a game whose script alone changed) is linked from there
//     instead, as it was flushed before that publication was put in place;
//   - one renameat2(RENAME_EXCHANGE) swaps the staging folder and the
//     output folder (or one rename(2) when there is no output folder yet),
//     so that the output folder's path stays a real folder, the one the
//     terminal is pointed at;
//   - the previous publication stays beside under the staging folder's
//     name, for a terminal still running from it, until the next
//     publication clears every such folder of the output's name before it
//     begins (the leftovers of a publication that was killed too).
//
// A failure at any step throws std::runtime_error with a line that names
// the path and the reason, and leaves the output folder as it was.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/bundle_writer/bundle_writer.h"

namespace bundle_writer {

// The file of a publication that says what it made of the game folder's
// files (tools/game_bundle/processed_cache.h).
inline constexpr const char* kProcessedCacheFile = "publication.cache";
// The file of a publication that names, one a line, every file it made
// (itself too): the next publication into the folder replaces those and
// refuses, by name, anything else it finds there.
inline constexpr const char* kPublicationRecordFile = "publication.files";

// A bundle's name: 16 hexadecimal digits, also its file name in a
// publication (and, with ".1", the name of an item's content file).
bool isBundleName(const std::string& name);

// Refuses, before anything is written, an output folder that the tool
// cannot replace: one that is the game folder `source`, lies inside it or
// holds it; a path without a folder name of its own ("." or "/"); a
// symbolic link, a file or anything else that is not a folder; and a
// folder that holds anything the publication in place did not make, since
// the whole folder is replaced: what its record names (kPublicationRecordFile)
// is replaced, and anything else is refused by name. A publication of a
// tool that kept no record is taken by the names a publication writes
// (configurations "*.html", bundles and content files named by 16
// hexadecimal digits, the latter with ".1", the service screen's font
// "tahoma.ttf", the cache of processed files). A missing output folder is
// fine (its parent folder is made).
void checkOutputFolder(const std::filesystem::path& source, const std::filesystem::path& output);

// Publishes `files` (plain names, none twice) as the whole content of
// `output`, with the record that names them, as described above;
// checkOutputFolder first.
void publishFiles(const std::filesystem::path& source, const std::filesystem::path& output,
                  const std::vector<PublishedFile>& files);

}  // namespace bundle_writer
