#pragma once
// The data folder's copies of bundles and items at the start: the
// installation's record of what its configurations name is opened, and the
// process that keeps the data folder removes what no record names, when no
// other terminal process of the user uses the copies
// (bundle/bundle_copies_tidy.h); every other process only takes its share
// of them.
namespace host {

// The keeper of the data folder, before anything of it fetches: removes the
// unnamed copies when it is alone, then holds its share for the run. One
// line says what was removed, or why nothing was looked at.
void tidyBundleCopies();
// Any other process that fetches into data/ (a top screen's, one whose data
// folder another installation keeps): its share for the run, and its record.
void useBundleCopies();

}  // namespace host
