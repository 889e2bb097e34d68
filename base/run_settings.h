#pragma once
// The run's settings as its start decided them, in one record that every
// store of the run made after the start reads: the command line of the
// first parse and the list of base locations. Where a setting came from
// (the command line, config.local, a remote configuration since) is settled
// in the start's store; a configuration switch, an outage's probe and a
// load of the start configuration again take this record instead of
// looking in the working folder on their own, so that each finds its
// configuration at the place the run started with, however it was given.
#include <string>
#include <vector>

namespace base {

struct BaseLocation {
    std::string location;  // without a trailing "/"
    bool local = false;    // a folder of this machine rather than a server
};

struct RunSettings {
    std::string commandLine;
    std::vector<BaseLocation> locations;
};

}  // namespace base
