#pragma once
// One follower for the whole run, however many updates follow. The process
// a supervisor started follows its update's new build (update_hand_over.h,
// step 3) and is the run's subreaper: a followed build that starts a newer
// build tells it so through the channel they share, hands the terminal
// over, waits until the follower follows the newer build and ends. The
// newer build becomes the follower's child as it ends: the builds between
// leave no process, and no program of theirs is held open once replaced.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace engine::process {

class NewBuild;

// A build the run's follower follows or has followed.
struct RunBuild {
    pid_t pid = 0;
    int32_t build = 0;
};

// What the run's follower says as it goes (on its own thread, in order).
struct RunNotices {
    // `now` has the terminal and is followed from now on; `before` is the
    // build that handed it over (it ends), or, when `beforeEnded`, one
    // that ended with the wait status `status` without handing it over.
    std::function<void(const RunBuild& now, const RunBuild& before, bool beforeEnded, int status)> following;
    // A build between ended after it handed over, with its wait status.
    std::function<void(const RunBuild& build, int status)> endedBetween;
};

// The run's follower, once `first` (build number `build`) has been handed
// the terminal and stops go to it: follows it and each newer build a
// followed build starts, until the one that has the terminal ends; gives
// that one's wait status, or nothing (errno set) when it cannot be followed.
std::optional<int> followRun(NewBuild& first, int32_t build, const RunNotices& notices);

// A followed build with a channel to the run's follower, once its own new
// build `build` has the terminal and this process's stops go to it: tells
// the follower so, and waits (a bounded time) until it follows the new
// build, so that no stop is lost between the two. False when the follower
// did not say so in that time.
bool passToRunFollower(const NewBuild& build);

}  // namespace engine::process
