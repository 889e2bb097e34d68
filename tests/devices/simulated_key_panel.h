#pragma once
// The USB key-and-lamp panel as the worker's USB calls see it: it can be
// plugged in and out, holds a key word (active low: a 0 bit is a held
// button), records every lamp word it is sent, and can answer short
// reports or fail a transfer with a given libusb code.
#include <libusb.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "devices/keypanel/key_panel_usb.h"

namespace devices::testing {

struct PanelState {
    std::mutex mutex;
    bool attached = true;
    bool claimed = false;
    uint16_t keyWord = 0xFFFF;
    int reportSize = 3;
    int failNextWith = 0;
    int opens = 0;
    int clearedHalts = 0;
    std::vector<uint16_t> lampWords;

    void hold(uint16_t word) {
        std::lock_guard<std::mutex> lock(mutex);
        keyWord = word;
    }
    void plug(bool in) {
        std::lock_guard<std::mutex> lock(mutex);
        attached = in;
    }
    uint16_t lastLamps() {
        std::lock_guard<std::mutex> lock(mutex);
        return lampWords.empty() ? 0 : lampWords.back();
    }
};

class SimulatedKeyPanel : public KeyPanelUsb {
public:
    explicit SimulatedKeyPanel(std::shared_ptr<PanelState> state) : _state(std::move(state)) {}

    int open() override {
        std::lock_guard<std::mutex> lock(_state->mutex);
        ++_state->opens;
        if (!_state->attached)
            return LIBUSB_ERROR_NOT_FOUND;
        _state->claimed = true;
        return 0;
    }
    void close() override {
        std::lock_guard<std::mutex> lock(_state->mutex);
        _state->claimed = false;
    }
    void exit() override {}
    int bulkTransfer(uint8_t endpoint, uint8_t* data, int length, int& transferred, unsigned) override {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard<std::mutex> lock(_state->mutex);
        transferred = 0;
        if (!_state->attached)
            return LIBUSB_ERROR_NO_DEVICE;
        if (const int rc = _state->failNextWith) {
            _state->failNextWith = 0;
            return rc;
        }
        if (endpoint == 0x02) {
            _state->lampWords.push_back(static_cast<uint16_t>(data[0] | data[1] << 8));
            transferred = length;
            return 0;
        }
        const uint8_t report[12] = {static_cast<uint8_t>(_state->keyWord & 0xFF),
                                    static_cast<uint8_t>(_state->keyWord >> 8)};
        transferred = std::min(length, _state->reportSize);
        std::copy(report, report + transferred, data);
        return 0;
    }
    int clearHalt(uint8_t) override {
        std::lock_guard<std::mutex> lock(_state->mutex);
        ++_state->clearedHalts;
        return 0;
    }

private:
    std::shared_ptr<PanelState> _state;
};

}  // namespace devices::testing
