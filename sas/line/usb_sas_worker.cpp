// The worker of a SAS line. Each pass opens a board when none is open (and
// waits 100 ms after a failed attempt), reads reports while they keep coming
// (each one replaces the transmit credit), then sends what the credit allows.
// The read waits 1 ms at most, so a stop request is seen within about 1 ms;
// the wait before a reopening ends at once.
#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <thread>

#include "sas/line/usb_sas_module_imp.h"

namespace sas {
namespace {

// Thrown inside a pass when the worker finds that it is to stop.
class UsbSasModuleStopException : public std::exception {};

constexpr std::chrono::milliseconds kReopenWait{100};
constexpr int kReadTimeoutMs = 1;
constexpr size_t kOutputReportSize = 65;

}  // namespace

void UsbSasModuleImp::start() { _worker = std::thread([this] { execute(); }); }

UsbSasModuleImp::~UsbSasModuleImp() {
    _stopping.set();
    if (_worker.joinable())
        _worker.join();
    closeBoard();
}

void UsbSasModuleImp::checkRunning() const {
    if (_stopping.isSet())
        throw UsbSasModuleStopException();
}

void UsbSasModuleImp::execute() {
    // SDL keeps an error text per thread and frees it only for its own
    // threads: this one returns it when it ends.
    struct SdlThreadState {
        ~SdlThreadState() { SDL_TLSCleanup(); }
    } sdlThreadState;
    pthread_setname_np(pthread_self(), "sas line");
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    unsigned credit = 0;
    while (!_stopping.isSet()) {
        bool failed = false;
        try {
            pass(credit);
        } catch (const UsbSasModuleStopException&) {
            return;
        } catch (const std::exception&) {
            // A failed allocation or string conversion costs one pass; an
            // open board stays open and the credit stays as it was.
            failed = true;
        }
        // An open that keeps failing so is retried at the pace of any other.
        if (failed && !_board) {
            try {
                waitBeforeReopening();
            } catch (const UsbSasModuleStopException&) {
                return;
            }
        }
    }
}

void UsbSasModuleImp::pass(unsigned& credit) {
    if (!_board) {
        if (!open()) {
            checkRunning();
            waitBeforeReopening();
            credit = 0;
            return;
        }
        credit = 0;
    }
    while (readReport(credit)) {
        // While reports keep arriving, nothing is sent.
    }
    transmit(credit);
}

void UsbSasModuleImp::waitBeforeReopening() {
    if (!_stopping.pauseFor(kReopenWait))
        throw UsbSasModuleStopException();
}

bool UsbSasModuleImp::open() {
    closeBoard();
    _board = _hid.open(_serialFilter);
    if (!_board)
        return false;
    UsbSasDeviceInfo info;
    info.serial_number = _board->serialNumber().value_or("");
    info.manufacturer_string = _board->manufacturer().value_or("");
    info.product_string = _board->product().value_or("");
    std::lock_guard<std::mutex> lock(_receiveLock);
    _connected = true;
    _info = std::move(info);
    return true;
}

void UsbSasModuleImp::closeBoard() {
    _board.reset();
    std::lock_guard<std::mutex> lock(_receiveLock);
    _connected = false;
    _info = {};
}

bool UsbSasModuleImp::readReport(unsigned& credit) {
    checkRunning();
    std::array<uint8_t, kReportSize> report{};
    const int length = _board->read(report.data(), report.size(), kReadTimeoutMs);
    if (length < 0) {
        closeBoard();
        credit = 0;
        return false;
    }
    if (length == 0)
        return false;
    // Only whole items within the report are read, whatever its count says.
    if (length >= 2)
        credit = report[1];
    const size_t bytes = static_cast<size_t>(length);
    const size_t whole = bytes >= 2 ? (bytes - 2) / 2 : 0;
    const size_t count = std::min<size_t>(report[0], whole);
    for (size_t i = 0; i < count; ++i) {
        std::lock_guard<std::mutex> lock(_receiveLock);
        _receiveQueue.push_back({report[2 + 2 * i], report[3 + 2 * i]});
        if (_receiveQueue.size() > kReceiveLimit)
            _receiveQueue.pop_front();
    }
    if (count > 0)
        _received.notify_all();
    return true;
}

void UsbSasModuleImp::transmit(unsigned& credit) {
    std::lock_guard<std::recursive_mutex> hold(_transmitLock);
    while (!_transmitQueue.empty() && credit > 0 && _board) {
        const size_t n = std::min<size_t>({_transmitQueue.size(), credit, kItemsPerReport});
        std::array<uint8_t, kOutputReportSize> report{};
        report[1] = static_cast<uint8_t>(n);
        for (size_t i = 0; i < n; ++i) {
            report[2 + 2 * i] = _transmitQueue.front().flags;
            report[3 + 2 * i] = _transmitQueue.front().value;
            _transmitQueue.pop_front();
        }
        _board->write(report.data(), report.size());
        credit -= static_cast<unsigned>(n);
    }
}

}  // namespace sas
