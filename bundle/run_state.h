#pragma once
// The process-wide run state: the one run request that the host takes once
// per frame (a configuration name, or "_exit", "_exitLoader",
// "local_message"), with the data posted beside it, and the warning that the
// host, its configuration loader and the resource loader threads raise when
// the scripts cannot run as configured.
#include <cstdint>
#include <mutex>
#include <string>

namespace vek {

enum WarningType : uint8_t {
    WT_NONE = 0,
    WT_INTERNET = 1,  // a download failed after its retries
    WT_RX_DATA = 2,   // received or local data is unusable
    WT_WRITE = 3,     // for scripts; the host never raises it
    WT_OTHER = 4,     // e.g. "Main script not found"
};

class RunState {
public:
    static RunState& instance();

    // The request fields belong to the main thread and take no lock.
    void setMainScriptName(const std::string& name) {
        if (name != mainScriptName)
            mainScriptName = name;
    }
    std::string mainScriptName;
    std::string runData;  // the serialised data of the request, or empty

    // The warning fields may be used from any thread.
    void setWarning(uint8_t type, const std::string& text);
    // True when a warning is pending; copies code and text (also when none).
    bool getWarning(uint8_t& type, std::string& text) const;
    bool hasWarning() const;
    void setWarningShown(bool shown);
    bool isWarningShown() const;
    // A warning that has not been handed to the message configuration yet:
    // the loaders start and go on with nothing while it waits.
    bool isLoadingStopped() const;

    // Back to the state of process start (for the host's release and tests).
    void clear();

private:
    mutable std::mutex _mutex;
    uint8_t _warningType = WT_NONE;
    bool _warningShown = false;
    std::string _warningText;
};

}  // namespace vek
