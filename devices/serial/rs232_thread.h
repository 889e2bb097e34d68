#pragma once
// A script's RS-232 port: one worker thread per port that opens one device,
// writes what it is handed, reads what the device sends and switches parity,
// each on request. Every request returns a result at once, which the caller
// polls; no call waits for the device.
//
// A read ends about 100 ms after it started when the device stays silent,
// otherwise about 20 ms after the last byte of a burst, or once 2,048 bytes
// have come. A device that goes away (unplugged, hung up) is reported once
// in the log and reopened with a growing pause between attempts when the
// next read or write comes. Requests still queued when the port is dropped
// end with their error set.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace devices {

class Rs232ThreadResult {
public:
    virtual ~Rs232ThreadResult() = default;

    bool busy() const;
    bool error() const;
    std::string errorText() const;

    // The worker's side.
    void complete();
    void fail(const std::string& text);

protected:
    mutable std::mutex _mutex;
    std::string _errorText;
    bool _busy = true;
    bool _error = false;
};

class Rs232ThreadReadResult : public Rs232ThreadResult {
public:
    std::string getData() const;
    bool isParityError() const;

    void complete(std::string data, bool parityError);

private:
    std::string _data;
    bool _parityError = false;
};

class Rs232ThreadImp;
class SerialLineControl;

class Rs232Thread {
public:
    // `line`: where the port's line calls go instead of the kernel (tests).
    explicit Rs232Thread(SerialLineControl* line = nullptr);
    // Stops the worker after the request it serves (a read ends within 10
    // ms, a long write after its current piece, a write that the device
    // does not take within 10 ms) and joins it.
    ~Rs232Thread();
    Rs232Thread(const Rs232Thread&) = delete;
    Rs232Thread& operator=(const Rs232Thread&) = delete;

    // Indices and kinds of the serial layer; the caller checks them.
    std::shared_ptr<Rs232ThreadResult> open(const std::string& portName, uint32_t baud, uint32_t dataBits,
                                            uint32_t parity, uint32_t stopBits, uint32_t flowControl);
    std::shared_ptr<Rs232ThreadResult> close();
    std::shared_ptr<Rs232ThreadResult> write(std::string bytes);
    std::shared_ptr<Rs232ThreadReadResult> read();
    std::shared_ptr<Rs232ThreadResult> setParity(uint32_t parity);
    // How long a read waits for its first byte and for each next one.
    std::shared_ptr<Rs232ThreadResult> setReadTimeouts(uint32_t firstByteMs, uint32_t interByteMs);

private:
    std::unique_ptr<Rs232ThreadImp> _imp;
};

}  // namespace devices
