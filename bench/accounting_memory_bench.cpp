// The accounting memory's cost per booking: in memory alone, the image
// writes each booking causes, and a booking committed to the file-mode image
// (written, flushed, renamed, folder flushed) against a SQLite WAL commit
// (synchronous=FULL) of one row on the same disk. BENCH_DIR names that disk's
// folder (default /var/tmp).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/params_settings.h"
#include "board/memory/memory_board.h"
#include "board/memory/x_memory.h"

#ifdef VEK_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

using board::TCreditFrom;
using board::XMemory;

std::string benchFolder() {
    const char* dir = std::getenv("BENCH_DIR");
    std::string pattern = std::string(dir ? dir : "/var/tmp") + "/memory-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed in " + pattern);
    return pattern + "/";
}

class CountingBoard : public board::XMemoryBoard {
public:
    void memEncrypt(XMemory& memory) override {
        ++handOvers;
        memory.releaseHandOver();
    }
    int64_t handOvers = 0;
};

// One booking in and one out, in process memory: the lock, the transaction,
// its meters and events, and the four checksums at the release.
void BM_BookingInMemory(benchmark::State& state) {
    XMemory memory;
    memory.checkImage();
    auto counter = std::make_shared<CountingBoard>();
    memory.setBoard(counter);
    int64_t bookings = 0;
    for (auto _ : state) {
        memory.incCredit(5, TCreditFrom::CoinA);
        memory.decCredit(5, TCreditFrom::Hopper);
        bookings += 2;
    }
    state.counters["image writes per booking"] = static_cast<double>(counter->handOvers) / bookings;
    state.SetItemsProcessed(bookings);
}
BENCHMARK(BM_BookingInMemory);

// A booking committed to the file-mode image on disk.
void BM_BookingToImageFile(benchmark::State& state) {
    const std::string folder = benchFolder();
    {
        XMemory memory;
        memory.openStorage(folder, base::defaultSlotFileParams());
        for (auto _ : state)
            if (!memory.incCredit(1, TCreditFrom::Key))
                state.SkipWithError("booking refused");
        state.counters["bytes per commit"] = XMemory::kImageSize;
        state.SetItemsProcessed(state.iterations());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BookingToImageFile)->UseRealTime()->Unit(benchmark::kMicrosecond);

#ifdef VEK_BENCH_SQLITE
void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

// The reference: one row updated and committed through SQLite's WAL, every
// commit flushed to the device.
void BM_SqliteWalCommit(benchmark::State& state) {
    const std::string folder = benchFolder();
    sqlite3* db = nullptr;
    if (sqlite3_open((folder + "meters.db").c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("sqlite open failed");
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
             "CREATE TABLE meters(id INTEGER PRIMARY KEY, credit INTEGER); INSERT INTO meters VALUES(1, 0);");
    for (auto _ : state)
        exec(db, "BEGIN; UPDATE meters SET credit = credit + 1 WHERE id = 1; COMMIT;");
    state.SetItemsProcessed(state.iterations());
    sqlite3_close(db);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SqliteWalCommit)->UseRealTime()->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
