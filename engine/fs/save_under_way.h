#pragma once
// A save that a caller waits for (the accounting image's, which a booking
// must wait for), marked for as long as it runs: the stop's watch names it
// when the main thread is still inside it at the end of the stop's grace
// (a slow disk, not a call that never returns), and a save that took
// longer than kSlowSave is logged with its file and its time, so that a
// disk that has become slow is seen before it stops a terminal.
#include <chrono>
#include <string>

namespace engine::file {

class SaveUnderWay {
public:
    static constexpr std::chrono::milliseconds kSlowSave{1000};

    explicit SaveUnderWay(std::string path);
    ~SaveUnderWay();
    SaveUnderWay(const SaveUnderWay&) = delete;
    SaveUnderWay& operator=(const SaveUnderWay&) = delete;

    // The longest running save under way: its file and how long it has run
    // so far. False when none runs. Any thread.
    static bool longest(std::string& path, std::chrono::milliseconds& taken);

    // A save's time in seconds with one decimal ("2.5").
    static std::string seconds(std::chrono::milliseconds taken);

    // "slow disk: saving <path> took <seconds> s (bookings wait for their disk)"
    static std::string slowSaveLine(const std::string& path, std::chrono::milliseconds taken);

private:
    std::string _path;
    std::chrono::steady_clock::time_point _began;
};

}  // namespace engine::file
