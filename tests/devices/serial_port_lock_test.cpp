// The registry of serial ports in use and the listing of candidate devices.
#include "devices/serial/serial_port_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace devices {
namespace {

TEST(SerialPortLock, ASecondClaimOfTheSameBitIsRefusedUntilTheFirstIsGivenBack) {
    const std::string name = "/dev/ttyUSB-lock-a";
    auto first = std::make_unique<SerialPortLock>(name);
    SerialPortLock second(name);
    // A value that no claim here produces, so that reading 0 afterwards proves tryLock has written
    // it.
    uint8_t before = 0xEE;
    EXPECT_TRUE(first->tryLock(1, &before));
    EXPECT_EQ(before, 0);
    EXPECT_FALSE(second.tryLock(1, &before));
    EXPECT_EQ(before, 1) << "reported also when refused";
    EXPECT_FALSE(first->tryLock(1)) << "the holder itself is refused too";
    // Destroying the lock object gives its claim back, just as release() does for the second one
    // below.
    first.reset();
    EXPECT_TRUE(second.tryLock(1));
    second.release();
    // An entry lasts only as long as someone holds a claim on it.
    EXPECT_FALSE(serialPortListed(name));
}

TEST(SerialPortLock, DifferentBitsShareAnEntryAndTheEmptyClaimIsNeverRefused) {
    const std::string name = "/dev/ttyUSB-lock-b";
    SerialPortLock one(name), two(name), none(name);
    EXPECT_TRUE(one.tryLock(1));
    EXPECT_TRUE(two.tryLock(2));
    EXPECT_TRUE(none.tryLock(0));
    // Bits 1 and 2 held by different objects add up to 3, and the empty claim adds nothing.
    // Releasing the first leaves 2.
    EXPECT_EQ(serialPortClaims(name), 3);
    none.release();
    one.release();
    EXPECT_EQ(serialPortClaims(name), 2);
    two.release();
    EXPECT_FALSE(serialPortListed(name));
}

TEST(SerialPortLock, SharersNeverRefuseEachOtherAndASearchSeesThem) {
    const std::string name = "/dev/ttyUSB-lock-c";
    SerialPortLock a(name), b(name), search(name);
    a.share();
    b.share();
    // Sharing twice from one object counts once: its single release below is enough, and
    // afterwards only b keeps the entry alive.
    a.share();
    uint8_t before = 0;
    EXPECT_TRUE(search.tryLock(kRfidSearchClaim, &before));
    // The search gets its claim although the port is shared, so it must look at the earlier bits
    // itself to leave such a port alone.
    EXPECT_EQ(before, kSharedClaim);
    search.release();
    a.release();
    EXPECT_EQ(serialPortClaims(name), kSharedClaim) << "b still shares it";
    b.release();
    EXPECT_FALSE(serialPortListed(name));
}

TEST(SerialPortLock, SwitchingThePortGivesTheOldClaimBack) {
    SerialPortLock lock("/dev/ttyUSB-lock-d");
    ASSERT_TRUE(lock.tryLock(1));
    lock.setPort("/dev/ttyUSB-lock-d");
    EXPECT_EQ(lock.heldBits(), 1) << "the same name keeps the claim";
    lock.setPort("/dev/ttyUSB-lock-e");
    EXPECT_EQ(lock.heldBits(), 0);
    EXPECT_FALSE(serialPortListed("/dev/ttyUSB-lock-d"));
}

TEST(SerialPortNames, TheCandidatesAreTheEntriesWithASerialPrefix) {
    const auto dir = std::filesystem::temp_directory_path() / ("vek-dev-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Four of the seven names qualify. The prefix is case-sensitive, so ttys000 is left out
    // although ttyS0 is taken, and tty1 has no serial prefix.
    for (const char* name : {"ttyS0", "ttyUSB1", "ttyACM0", "tty1", "ttys000", "cu.usbserial", "console"})
        std::ofstream(dir / name).put('x');
    // An entry put in beforehand shows that names are appended. Sorting starts after it, because a
    // directory lists its entries in no fixed order.
    std::vector<std::string> names = {"kept"};
    ASSERT_TRUE(getSerialPortNames(names, dir.string()));
    std::filesystem::remove_all(dir);
    std::sort(names.begin() + 1, names.end());
    const std::string d = dir.string() + "/";
    EXPECT_EQ(names, (std::vector<std::string>{"kept", d + "cu.usbserial", d + "ttyACM0", d + "ttyS0", d + "ttyUSB1"}));
    // The directory is gone by now: the call reports false and leaves the five names as they were.
    EXPECT_FALSE(getSerialPortNames(names, dir.string()));
    EXPECT_EQ(names.size(), 5u);
}

}  // namespace
}  // namespace devices
