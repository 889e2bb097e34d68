// The witness outside the data folder that an accounting memory was kept:
// a start that finds no image where a witness names one (the data folder's
// disk not mounted, its mount point an empty folder) is not a first start;
// a new cabinet, or a data folder that no witness names, starts at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/logging.h"
#include "board/memory/error_states.h"
#include "board/memory/memory_service.h"
#include "board/memory/memory_witness.h"
#include "memory_test_kit.h"

namespace {

namespace fs = std::filesystem;
using namespace board;
using memory_test::readFile;

// A cabinet whose data folder ("disk/data/") lies on a disk that can go
// away, with its witness beside it on another ("state/").
struct Cabinet {
    memory_test::TempFolder folder;
    memory_test::ManualClock clocks;
    std::unique_ptr<XMemory> memory;
    std::string disk() const { return folder.path() + "disk/"; }
    std::string saves() const { return disk() + "data/saves/"; }
    std::string image() const { return saves() + "accounting.img"; }
    std::string witness() const { return folder.path() + "state/quva/accounting.witness"; }
    void start() {
        memory = std::make_unique<XMemory>(clocks.clock());
        memory->openStorage(saves(), memory_test::slotParams(), false, witness());
    }
    XMemory* operator->() { return memory.get(); }
};

TEST(MemoryWitness, ANewCabinetStartsAtOnceAndIsWitnessed) {
    Cabinet c;
    c.start();
    EXPECT_TRUE(c->isInitialised());
    EXPECT_FALSE(c->hasMemoryError());
    EXPECT_TRUE(c->incCredit(30, TCreditFrom::Key));
    const MemoryWitness::Reading reading = MemoryWitness(c.witness()).read(c.image());
    EXPECT_EQ(reading.says, MemoryWitness::Says::Here) << reading.content;
    EXPECT_EQ(reading.text, std::to_string(c.clocks.unix));
    // A later start finds the image and leaves the witness as it is.
    const auto written = fs::last_write_time(c.witness());
    c.clocks.advance(60);
    c.start();
    EXPECT_EQ(c->getCredit(), 30u);
    EXPECT_TRUE(c->incCredit(1, TCreditFrom::Key));
    EXPECT_EQ(fs::last_write_time(c.witness()), written);
}

// Each row: what became of the image and of the witness after a first
// start that booked 30, and what the next start does.
TEST(MemoryWitness, AStartWithoutItsImageIsNotAFirstStartWhereAWitnessNamesIt) {
    struct Row {
        const char* what;
        std::function<void(const Cabinet&)> change;
        bool refused;
        const char* told;  // in the memory error and the log
    };
    const Row rows[] = {
        {"the disk not mounted: its mount point an empty folder",
         [](const Cabinet& c) { fs::remove_all(c.disk()); fs::create_directories(c.disk()); }, true,
         "accounting image missing"},
        {"the image alone gone", [](const Cabinet& c) { fs::remove(c.image()); }, true, "says a memory begun"},
        {"the witness cut short", [](const Cabinet& c) {
             fs::remove(c.image());
             std::ofstream(c.witness(), std::ios::trunc) << "accounting memory witness\nimage ";
         }, true, "is no witness"},
        {"the witness unreadable (a folder)", [](const Cabinet& c) {
             fs::remove(c.image());
             fs::remove(c.witness());
             fs::create_directories(c.witness());
         }, true, "not a regular file"},
        {"the witness of another data folder", [](const Cabinet& c) {
             fs::remove(c.image());
             std::ofstream(c.witness(), std::ios::trunc)
                 << MemoryWitness::contentFor("/elsewhere/saves/accounting.img", 1700000000);
         }, false, ""},
        {"the witness removed: a new memory on purpose", [](const Cabinet& c) {
             fs::remove(c.image());
             fs::remove(c.witness());
         }, false, ""},
    };
    base::logging::Logger logger(base::logging::kDebug);
    base::logging::LineAppender lines;
    logger.addAppender(&lines);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Cabinet c;
        c.start();
        ASSERT_TRUE(c->incCredit(30, TCreditFrom::Key));
        row.change(c);
        const bool savesThere = fs::exists(c.saves());
        c.start();
        if (row.refused) {
            EXPECT_FALSE(c->isInitialised());
            EXPECT_EQ(c->memoryError().code, kErrorInternal);
            EXPECT_NE(c->memoryError().text.find(row.told), std::string::npos) << c->memoryError().text;
            EXPECT_NE(c->memoryError().text.find("accounting image missing (" + c.image() + ")"), std::string::npos)
                << c->memoryError().text;
            EXPECT_FALSE(c->incCredit(5, TCreditFrom::Key));
            EXPECT_FALSE(c->setCredit(5, TCreditFrom::Key));
            EXPECT_FALSE(fs::exists(c.image()));
            EXPECT_EQ(fs::exists(c.saves()), savesThere) << "the start made the saves folder";
            if (savesThere)
                EXPECT_TRUE(fs::is_empty(c.saves())) << "the start wrote in the saves folder";
            // The documented action: the witness removed, the next start is a
            // new memory.
            fs::remove_all(c.witness());
            c.start();
        }
        EXPECT_TRUE(c->isInitialised());
        EXPECT_FALSE(c->hasMemoryError()) << c->memoryError().text;
        EXPECT_EQ(c->getCredit(), 0u);
        EXPECT_TRUE(c->incCredit(7, TCreditFrom::Key));
        EXPECT_EQ(MemoryWitness(c.witness()).read(c.image()).says, MemoryWitness::Says::Here);
    }
}

// The witness goes to disk before a booking on an image already there is
// stored: a witness that cannot be written refuses the booking, as a disk
// that refuses the image does, and the first save that can write both goes on.
TEST(MemoryWitness, ABookingIsNotStoredBeforeItsWitness) {
    Cabinet c;
    // An installation from before the witness: its image, no witness yet.
    {
        XMemory older(c.clocks.clock());
        older.openStorage(c.saves(), memory_test::slotParams());
        ASSERT_TRUE(older.incCredit(40, TCreditFrom::Key));
    }
    fs::create_directories(c.witness());  // the place taken: no file can be made there
    c.start();
    EXPECT_TRUE(c->isInitialised());
    EXPECT_FALSE(c->incCredit(5, TCreditFrom::Key));
    EXPECT_EQ(c->memoryError().code, kErrorInternal);
    EXPECT_NE(c->memoryError().text.find("witness could not be written"), std::string::npos)
        << c->memoryError().text;
    fs::remove(c.witness());
    EXPECT_TRUE(c->incCredit(5, TCreditFrom::Key));
    EXPECT_FALSE(c->hasMemoryError());
    EXPECT_EQ(MemoryWitness(c.witness()).read(c.image()).says, MemoryWitness::Says::Here);
    c.start();
    EXPECT_EQ(c->getCredit(), 45u);
}

// Each data folder has a witness of its own in the state folder, so that
// one installation's start never takes another's witness away.
TEST(MemoryWitness, EachDataFolderHasAWitnessOfItsOwn) {
    const std::string a = MemoryService::witnessFileFor("/state", "/home/u", "/disk/a/saves/");
    const std::string b = MemoryService::witnessFileFor("/state", "/home/u", "/disk/b/saves/");
    EXPECT_EQ(a.rfind("/state/quva/accounting-", 0), 0u) << a;
    EXPECT_EQ(fs::path(a).extension(), ".witness") << a;
    EXPECT_NE(a, b);
    EXPECT_EQ(MemoryService::witnessFileFor("/state", "/home/u", "/disk/a/saves/"), a);
    EXPECT_EQ(fs::path(MemoryService::witnessFileFor("state", "/home/u", "/disk/a/saves/")).parent_path(),
              "/home/u/.local/state/quva");
    EXPECT_EQ(MemoryService::witnessFileFor(nullptr, nullptr, "/disk/a/saves/"), "");
}

}  // namespace
