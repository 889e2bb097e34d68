#pragma once
// The running part of a SAS line: the worker thread and what it shares with
// the callers. The transmit lock (the front's, recursive) guards the transmit
// queue and the sequence counter; the receive lock guards the receive queue,
// the connected flag and the board information. Nothing holds both at once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/stop_flag.h"
#include "sas/line/usb_sas_hid.h"
#include "sas/line/usb_sas_item.h"

namespace sas {

class UsbSasModuleImp {
public:
    // The receive queue keeps the newest items, so that a script that stops
    // reading cannot make it grow without limit.
    static constexpr size_t kReceiveLimit = 1024;
    static constexpr size_t kReportSize = 64;
    static constexpr size_t kItemsPerReport = 31;

    UsbSasModuleImp(std::recursive_mutex& transmitLock, UsbSasHid& hid, std::string serialFilter);
    // Stops and joins the worker, closes the board.
    ~UsbSasModuleImp();
    UsbSasModuleImp(const UsbSasModuleImp&) = delete;
    UsbSasModuleImp& operator=(const UsbSasModuleImp&) = delete;

    void start();

    void send(uint8_t character, bool wake);
    void sendControl(uint8_t code, int value);
    UsbSasReceived recv(uint8_t timeoutMs);
    bool recvTxComplete(uint8_t timeoutMs);
    bool isConnected();
    bool getDeviceInfo(UsbSasDeviceInfo& out);

private:
    void execute();
    void pass(unsigned& credit);
    bool open();
    void closeBoard();
    // Reads reports while they come; false when none came or the board failed.
    bool readReport(unsigned& credit);
    void transmit(unsigned& credit);
    void waitBeforeReopening();
    void checkRunning() const;

    std::recursive_mutex& _transmitLock;
    UsbSasHid& _hid;
    const std::string _serialFilter;

    std::unique_ptr<UsbSasHidBoard> _board;  // the worker's alone
    std::thread _worker;
    // Set by the destructor: ends the wait before a reopening at once.
    engine::StopFlag _stopping;

    std::mutex _receiveLock;
    std::condition_variable _received;
    bool _connected = false;
    UsbSasDeviceInfo _info;
    std::deque<UsbSasItem> _receiveQueue;

    std::deque<UsbSasItem> _transmitQueue;
    // Written under the transmit lock; read by recvTxComplete under the
    // receive lock only.
    std::atomic<uint8_t> _sequence{0};
};

}  // namespace sas
