#pragma once
// A serial line with modem lines, breaks and RS-485 switching, and a read
// side that can deliver scripted bytes (the parity marks a real UART's line
// discipline would insert) before falling back to the device.
#include <cstdint>
#include <deque>
#include <vector>

#include "devices/serial/serial_line_control.h"

namespace devices::testing {

class SimulatedLine : public SerialLineControl {
public:
    int getModemLines(int, int& lines) override {
        lines = modemLines;
        return 0;
    }
    int setModemLines(int, int lines) override {
        modemLines = lines;
        return 0;
    }
    int setBreak(int, bool on) override {
        breakOn = on;
        return 0;
    }
    int getRs485(int, serial_rs485& record) override {
        record = rs485;
        return rs485Error;
    }
    int setRs485(int, const serial_rs485& record) override {
        if (rs485Error == 0)
            rs485 = record;
        return rs485Error;
    }
    ssize_t read(int fd, void* buffer, size_t count) override {
        if (scripted.empty())
            return scriptedOnly ? 0 : SerialLineControl::read(fd, buffer, count);
        size_t n = 0;
        auto* out = static_cast<uint8_t*>(buffer);
        while (n < count && !scripted.empty()) {
            out[n++] = scripted.front();
            scripted.pop_front();
        }
        return ssize_t(n);
    }

    void script(const std::vector<uint8_t>& bytes) { scripted.insert(scripted.end(), bytes.begin(), bytes.end()); }

    int modemLines = 0;
    bool breakOn = false;
    serial_rs485 rs485{};
    int rs485Error = 0;
    bool scriptedOnly = true;
    std::deque<uint8_t> scripted;
};

}  // namespace devices::testing
