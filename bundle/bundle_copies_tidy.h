#pragma once
// The start's removal of the bundle and item copies in data/ that no
// configuration of the installations' runs names (named_bundles.h). It runs
// only while nothing can be writing there: in the process that keeps the
// data folder, before any download or loader of its own starts, and only
// while it holds the copies alone (bundle_copies_use.h), so that no other
// terminal process of the user (a top screen's, another installation's) is
// fetching into the folder meanwhile.
#include <cstdint>
#include <string>

#include "bundle/named_bundles.h"

namespace bundle {

struct CopiesTidied {
    size_t bundles = 0;   // bundle copies removed
    size_t items = 0;     // item copies removed
    uint64_t bytes = 0;   // what they held
    size_t failed = 0;    // copies that could not be removed
    std::string firstFailure;  // "<path>: <the system's reason>" of the first
};

// What the records of data/ (every installation's, kNamedBundlesPrefix)
// keep: the bundles they name, and the items of each such bundle that data/
// holds and that decodes under its name's key. Everything while there is no
// record at all (a folder of a build that kept none) or one cannot be read.
KeptCopies keptCopiesIn(const std::string& dataPath);

// Removes from `dataPath` (a host folder with its trailing "/") the copies
// keptCopiesIn does not keep. A missing folder has nothing to remove; a copy
// that cannot be removed is counted and left.
CopiesTidied tidyBundleCopies(const std::string& dataPath);

// The start's one line of a tidy: "" when nothing was removed and nothing
// failed; else "data folder: <n> bundle copies and <m> item copies that no
// configuration of the installations' runs names are removed (<k> KB)",
// and "; <f> could not be removed (first: <path>: <reason>)".
std::string tidiedLine(const CopiesTidied& tidied);

}  // namespace bundle
