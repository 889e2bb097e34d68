/*
 * Hands the engine the exit code and a callback that logs the reason, for ending the process on
 * display loss.
 */
#include "app/host_display_loss.h"

#include <string>

#include "base/logging.h"
#include "engine/platform/display_loss.h"

namespace host {
namespace {

void reportDisplayLoss(const std::string& reason) {
    LOG_ERROR << "display lost: " << reason << "; ended without the release";
}

}  // namespace

void endOnDisplayLoss() { engine::platform::endProcessOnDisplayLoss(kDisplayLostExitCode, &reportDisplayLoss); }

}  // namespace host
