#include "app/host_outage.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/host_state.h"
#include "base/config_download.h"
#include "base/logging.h"
#include "base/vek_params.h"
#include "bundle/run_state.h"
#include "engine/fs/file.h"
#include "engine/process/update_hand_over.h"

namespace host {
namespace {

struct Outage {
    bool active = false;
    // The configuration that could not be loaded, and whether it is the one
    // the process started with.
    std::string configuration;
    bool startConfiguration = false;
    // The configuration came but its bundle did not: the outage ends when a
    // world of it runs, not when the configuration answers.
    bool bundle = false;
    bool pageMissing = false;
    uint32_t nextTry = 0;
    // The download under way, and whether it is still under way; the store
    // goes at the next step, never inside its own callback.
    std::shared_ptr<base::VekParams> probe;
    bool probing = false;
    bool answered = false;
    // A switch back has not yet given a running world: a bundle still away
    // after its configuration came is the same outage, not said again.
    bool switchedBack = false;
};

Outage& outage() {
    static Outage state;
    return state;
}

bool startAgainAsked = false;

// How long the start waits for its configuration's first answer before the
// outage shows; the try goes on behind it, to its configured time-out.
constexpr uint32_t kAnswerPatienceMs = 2000;

// The pause between the rounds of a start again in place whose server flaps.
constexpr uint32_t kFlappingRoundMs = 500;
constexpr uint32_t kLeastFlappingPatienceMs = 2000;

struct StartWait {
    bool waiting = false;
    uint32_t since = 0;
    // This start follows its server's answer: its first try is waited for
    // to its time-out, so that a server slower than the patience does not
    // send the terminal round again and again.
    bool wholeTimeOut = false;
    // Such a start whose tries failed: since when, the next round, and
    // whether its patience is over.
    bool failing = false;
    uint32_t firstFailure = 0;
    uint32_t nextRound = 0;
    bool patienceOver = false;
};

StartWait& startWait() {
    static StartWait wait;
    return wait;
}

uint32_t pauseMs(base::VekParams& live) {
    const int seconds = live.getInt(base::kConfigRetryParameter, base::kConfigRetryDefaultSeconds);
    return uint32_t(std::max(seconds, 1)) * 1000u;
}

bool isDownloadWarning(uint8_t type) { return type == vek::WT_INTERNET || type == vek::WT_RX_DATA; }

void sayOutage(Outage& state, const std::string& cause, uint32_t pause) {
    // An outage that goes on after a switch back is the same outage.
    if (state.switchedBack)
        return;
    std::string line = "the configuration's server is away: " + (cause.empty() ? std::string("a download failed") : cause);
    line += state.pageMissing ? std::string("; there is no message page to show it (") + kMessagePage +
                                    " is not in the working folder), so the screen stays empty"
                              : std::string("; ") + kMessagePage + " shows it";
    line += "; the configuration '" + state.configuration + "' is downloaded again every " +
            std::to_string(pause / 1000) + " s";
    LOG_ERROR << line;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void onAnswer(const std::shared_ptr<base::VekParams>& loaded) {
    Outage& state = outage();
    state.probing = false;
    state.answered = loaded->downloadFailure().empty();
    // The pause runs from the answer: a round of tries that timed out may
    // have taken longer than it.
    if (const std::shared_ptr<base::VekParams> live = base::VekParams::current())
        state.nextTry = SDL_GetTicks() + pauseMs(*live);
}

}  // namespace

void beginOutageIfAny() {
    Outage& state = outage();
    const std::shared_ptr<base::VekParams> live = base::VekParams::current();
    uint8_t type = vek::WT_NONE;
    std::string cause;
    vek::RunState::instance().getWarning(type, cause);
    if (!live || live->isLocalMode() || !isDownloadWarning(type)) {
        state.active = false;
        return;
    }
    const bool wasActive = state.active;
    state.active = true;
    // An answer that came after an earlier outage had ended is no answer to this one.
    if (!wasActive)
        state.answered = false;
    state.startConfiguration = !live->downloadFailure().empty();
    state.bundle = !state.startConfiguration && cause.starts_with("the bundle ");
    // The message page's own world downloads nothing: the name is that of
    // the configuration whose load raised the warning.
    const std::string current = live->getString("current_config", "");
    if (!live->isLocalConfigName(current))
        state.configuration = current;
    state.pageMissing = !engine::file::exists(kMessagePage);
    const uint32_t pause = pauseMs(*live);
    state.nextTry = SDL_GetTicks() + pause;
    if (!wasActive)
        sayOutage(state, cause, pause);
}

void loadingFrameStep() {
    StartWait& wait = startWait();
    const std::shared_ptr<base::VekParams> live = base::VekParams::current();
    if (!live || !live->isLoading()) {
        wait.waiting = false;
        return;
    }
    if (wait.wholeTimeOut)
        return;
    if (!wait.waiting) {
        wait.waiting = true;
        wait.since = SDL_GetTicks();
        return;
    }
    if (SDL_GetTicks() - wait.since >= kAnswerPatienceMs &&
        live->endLoadWhileItsTriesGoOn("the server has not answered in " + std::to_string(kAnswerPatienceMs / 1000) +
                                       " s; its tries go on"))
        wait.waiting = false;
}

bool startTriesItsConfigurationAgain() {
    StartWait& wait = startWait();
    const std::shared_ptr<base::VekParams> live = base::VekParams::current();
    if (!wait.wholeTimeOut || wait.patienceOver || HostState::instance().firstFrameDone || !live)
        return false;
    if (live->downloadFailure().empty()) {
        wait.patienceOver = true;
        return false;
    }
    const uint32_t now = SDL_GetTicks();
    const uint32_t patience = std::max(pauseMs(*live), kLeastFlappingPatienceMs);
    if (!wait.failing) {
        wait.failing = true;
        wait.firstFailure = now;
        wait.nextRound = now + kFlappingRoundMs;
        LOG_INFO << "the configuration's server answered a moment ago: the start tries again every "
                 << kFlappingRoundMs << " ms for " << patience / 1000 << " s before it shows the outage";
    }
    if (now - wait.firstFailure >= patience) {
        wait.patienceOver = true;
        return false;
    }
    if (int32_t(now - wait.nextRound) >= 0) {
        wait.nextRound = now + kFlappingRoundMs;
        // The failed round's warning is no outage yet.
        vek::RunState::instance().setWarning(vek::WT_NONE, "");
        live->loadMainConfigurationAgain();
    }
    return true;
}

void outageWorldStarts() {
    Outage& state = outage();
    const std::shared_ptr<base::VekParams> live = base::VekParams::current();
    if (!state.switchedBack || state.active || !live || live->isLocalConfigName(live->getString("current_config", "")))
        return;
    state.switchedBack = false;
    if (state.bundle)
        LOG_INFO << "the configuration's server answers again: the bundle of '" << state.configuration
                 << "' is downloaded";
}

bool outageWithoutMessagePage() { return outage().active && outage().pageMissing; }

void messagePageCannotShow(const std::string& problem) {
    if (outage().active)
        outage().pageMissing = true;
    static std::string said;
    if (std::exchange(said, problem) == problem)
        return;
    const std::string line = std::string("the message page cannot be shown: ") + kMessagePage + " is there, but " +
                             problem + "; the screen stays empty";
    LOG_ERROR << line;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

bool outageFrameStep() {
    Outage& state = outage();
    vek::RunState& run = vek::RunState::instance();
    if (!state.active)
        return false;
    if (!run.hasWarning() || !run.isWarningShown()) {
        // Another request took the warning away: the outage is over.
        if (!state.probing)
            state.probe.reset();
        state.active = false;
        return false;
    }
    if (state.probing)
        return false;
    state.probe.reset();
    const std::shared_ptr<base::VekParams> live = base::VekParams::current();
    if (!live)
        return false;
    // The start's own round of tries, going on behind the page: its answer
    // is the server's, and the pause runs from its end. An answer behind
    // the page was not run: a probe loads and runs it now, and the start
    // again follows only that answer, so that the next image finds what
    // it needs where it was just fetched.
    if (state.startConfiguration && live->takeAnswerBehind()) {
        state.nextTry = SDL_GetTicks();
    } else if (state.startConfiguration && live->triesGoOnBehind()) {
        state.nextTry = SDL_GetTicks() + pauseMs(*live);
        return false;
    }
    if (state.answered) {
        state.answered = false;
        state.active = false;
        if (state.startConfiguration) {
            LOG_INFO << "the configuration's server answers again: the terminal starts again in place with '"
                     << state.configuration << "'";
            startAgainAsked = true;
            return true;
        }
        // A bundle's outage ends when its world runs: the switch downloads it again.
        if (!state.bundle)
            LOG_INFO << "the configuration's server answers again: switching to '" << state.configuration << "'";
        state.switchedBack = true;
        run.runData.clear();
        run.setMainScriptName(state.configuration);
        return false;
    }
    if (int32_t(SDL_GetTicks() - state.nextTry) < 0)
        return false;
    state.probing = true;
    // The callback may come at once, inside the call.
    std::shared_ptr<base::VekParams> probe =
        state.startConfiguration ? live->loadAgain(&onAnswer) : live->loadSwitchedConfig(state.configuration, "", &onAnswer);
    if (state.probing)
        state.probe = std::move(probe);
    return false;
}

bool startsAgainInPlace() { return startAgainAsked; }

void readStartAgainMark() { startWait().wholeTimeOut = engine::process::startedAgainOnAnswer(); }

}  // namespace host
