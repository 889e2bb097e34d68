#pragma once
// The terminal while the server of its configuration is away. A download's
// warning is handed to the message page, `local_message.html` of the working
// folder, whose world runs from the working folder too; without that page
// the stage stays empty. Either way the terminal does not end: every
// `config_retry_seconds` it downloads the configuration again beside the
// page, and once the server answers it takes that configuration. A
// configuration the process started with comes back by a start of the
// terminal again in place (the same process, so a supervisor sees it run
// on), since the services were started without it; one a script switched to
// comes back by the switch, and so does one whose bundle did not come. The
// outage is said once, on standard error and in the log, with the cause.
// Main thread only.
#include <string>

namespace host {

// The message page, read from the working folder.
constexpr const char* kMessagePage = "local_message.html";

// Called as the warning is handed on to the message page: when it is a
// download's, of a terminal that takes its configuration from a server, an
// outage begins (or goes on) for the configuration the failed load was of.
void beginOutageIfAny();
// Once per frame after the start's load has ended, before the services
// start: true while a start again in place tries its configuration again.
// Its server answered a moment ago, so a try that fails is a server that
// flaps, not one that is away: until the pause between rounds (at least
// 2 s) has passed since its first failure, it tries again every 0.5 s
// instead of showing the outage, so that a flapping server costs tries,
// not starts.
bool startTriesItsConfigurationAgain();
// Once per frame while the parameter store loads: a start whose server has
// not answered its configuration's first try within 2 s shows the outage,
// the tries going on behind it.
void loadingFrameStep();
// Called as a main world starts its main script: a world of the
// configuration switched back to ends the outage that its bundle was.
void outageWorldStarts();
// True during an outage whose message page is missing, or could not be
// shown: the switch to it is left out and the stage stays empty.
bool outageWithoutMessagePage();
// The message page's world has nothing to run (`problem` says what is
// missing): the stage stays empty, as without the page, and an outage goes
// on with its tries. Said once, on standard error and in the log, and again
// when the problem changes.
void messagePageCannotShow(const std::string& problem);
// Once per frame: the next download when the pause is over. True when the
// server answered for the configuration the process started with: the
// frame loop ends in order and the terminal starts again in place.
bool outageFrameStep();
// Whether the process is to start again in place once it has ended in
// order. When it is, the restart's record tells the new image so: its start
// waits for its configuration's first try to the configured time-out, the
// server having just answered.
bool startsAgainInPlace();
// Reads what the record told, before the configuration is first tried.
void readStartAgainMark();

}  // namespace host
