/*
 * Each warning accessor holds the one mutex for its whole body, so a reader in another thread gets
 * the code and the text of the same warning.
 */
#include "bundle/run_state.h"

namespace vek {

RunState& RunState::instance() {
    static RunState state;
    return state;
}

void RunState::setWarning(uint8_t type, const std::string& text) {
    std::lock_guard<std::mutex> lock(_mutex);
    _warningType = type;
    _warningText = text;
}

bool RunState::getWarning(uint8_t& type, std::string& text) const {
    std::lock_guard<std::mutex> lock(_mutex);
    type = _warningType;
    text = _warningText;
    return _warningType != WT_NONE;
}

bool RunState::hasWarning() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _warningType != WT_NONE;
}

void RunState::setWarningShown(bool shown) {
    std::lock_guard<std::mutex> lock(_mutex);
    _warningShown = shown;
}

bool RunState::isWarningShown() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _warningShown;
}

// Both fields are read under one lock; calling hasWarning() while holding it would lock the
// non-recursive mutex a second time.
bool RunState::isLoadingStopped() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _warningType != WT_NONE && !_warningShown;
}

void RunState::clear() {
    mainScriptName.clear();
    runData.clear();
    // The lock starts here because it guards the warning fields only; the request fields above
    // rely on the main thread.
    std::lock_guard<std::mutex> lock(_mutex);
    _warningType = WT_NONE;
    _warningShown = false;
    _warningText.clear();
}

}  // namespace vek
