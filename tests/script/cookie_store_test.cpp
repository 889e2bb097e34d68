#include "script/cookie_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/vek_params.h"
#include "engine/fs/file.h"
#include "tests/script/cookie_home.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/stdout_capture.h"

namespace {

using cookie_test::modeOf;
using cookie_test::readBytes;
using cookie_test::writeBytes;
using script::VekCookie;

class CookieStore : public testing::Test {
protected:
    void TearDown() override { base::VekParams::setCurrent(nullptr); }

    std::string dataPath(const VekCookie& cookie) const { return home.dataFolder() + cookie.fileName(); }

    cookie_test::PinnedHome home;
};

int openDescriptors() {
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder))
            ++count;
        closedir(folder);
    }
    return count;
}

// The child ends with _exit, skipping the test's teardown.
using test_support::inChildProcess;

// The refusal of a start while this test process holds the lock: it names
// this process with its program, and the installation's name it holds.
std::string refusalNamingThisProcess(const VekCookie& refused) {
    return "The application is already running. Its process: pid " + std::to_string(::getpid()) + ", " +
           std::filesystem::read_symlink("/proc/self/exe").string() + "; it holds the installation's name " +
           refused.instanceName() + ".";
}

// The start-up as main runs it: the lock or the message and exit code -1.
int startUp(std::string& message) {
    try {
        VekCookie cookie;
        cookie.lockOrThrow();
        return 0;
    } catch (const std::exception& e) {
        message = e.what();
        return -1;
    }
}

TEST_F(CookieStore, NothingSavedLoadsEmpty) {
    VekCookie cookie;
    EXPECT_EQ(cookie.load(), "");
}

TEST_F(CookieStore, SavedPayloadSurvivesARestart) {
    const std::string payload("\x00\x01binary\xff payload", 17);
    {
        VekCookie cookie;
        ASSERT_TRUE(cookie.save(payload));
        EXPECT_EQ(cookie.load(), payload);
    }
    VekCookie again;
    EXPECT_EQ(again.load(), payload);
    EXPECT_TRUE(again.save("second"));
    EXPECT_EQ(again.load(), "second");
}

TEST_F(CookieStore, FilesArePrivateAndNoTemporaryRemains) {
    VekCookie cookie;
    // A writable folder that is not there yet: the store makes it, owner-only.
    const std::string fresh = home.root() + "/fresh/";
    engine::file::getWritableFileSystem().setPath(fresh.c_str());
    ASSERT_TRUE(cookie.save("x"));
    ASSERT_TRUE(cookie.lock());
    EXPECT_EQ(modeOf(home.dataFolder()), 0700u);
    EXPECT_EQ(modeOf(dataPath(cookie)), 0600u);
    EXPECT_EQ(modeOf(cookie.lockPath()), 0600u);
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.dataFolder())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 3);  // the data file, the lock file and the folder's save sequence
}

// The folder's save sequence is a block of counts reserved at a time: a
// save is one flushed write of the store's own file, and a sequence that
// another store moved on meanwhile is still passed by the next save.
TEST_F(CookieStore, SavesReserveTheirCountsABlockAtATime) {
    const std::string sequence = home.dataFolder() + "cookie-saves.seq";
    auto sequenceFile = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(sequence.c_str(), &info), 0);
        return info.st_ino;
    };
    auto sequenceValue = [&] { return std::stoul(readBytes(sequence)); };
    VekCookie cookie;
    ASSERT_TRUE(cookie.save("first"));
    const ino_t reserved = sequenceFile();
    const unsigned long block = sequenceValue();
    EXPECT_GE(block, 20u);
    for (int save = 0; save < 19; ++save)
        ASSERT_TRUE(cookie.save("save " + std::to_string(save)));
    EXPECT_EQ(sequenceFile(), reserved) << "the sequence was replaced by a save within its block";
    EXPECT_EQ(sequenceValue(), block);
    EXPECT_EQ(VekCookie().load(), "save 18");

    writeBytes(sequence, std::to_string(block + 5000) + "\n");
    ASSERT_TRUE(cookie.save("after another store"));
    EXPECT_GT(sequenceValue(), block + 5000) << "the save sealed no count above the folder's sequence";
    // A new store of the identity goes on above the block this one reserved.
    const unsigned long second = sequenceValue();
    VekCookie restarted;
    ASSERT_TRUE(restarted.save("restarted"));
    EXPECT_GT(sequenceValue(), second);
    EXPECT_EQ(VekCookie().load(), "restarted");
}

// Twelve bytes of the payload's seal and one more block, whose zero bytes
// make room for the save count.
TEST_F(CookieStore, OneBytePayloadMakesATwentyByteFile) {
    VekCookie cookie;
    ASSERT_TRUE(cookie.save("a"));
    EXPECT_EQ(readBytes(dataPath(cookie)).size(), 20u);
}

TEST_F(CookieStore, EveryFlippedByteLoadsEmpty) {
    VekCookie cookie;
    ASSERT_TRUE(cookie.save("a payload of some twenty-nine"));
    const std::string path = dataPath(cookie);
    const std::string good = readBytes(path);
    for (size_t at = 0; at < good.size(); ++at) {
        std::string damaged = good;
        damaged[at] = static_cast<char>(~damaged[at]);
        writeBytes(path, damaged);
        EXPECT_EQ(cookie.load(), "") << at;
        // The damaged file is left as it is.
        EXPECT_EQ(readBytes(path), damaged);
    }
    writeBytes(path, good);
    EXPECT_EQ(cookie.load(), "a payload of some twenty-nine");
}

// A file that holds no sealed payload is no empty store: read() says so,
// with the file and why in the log, and the file stays for the attendant.
TEST_F(CookieStore, AFileWithNoPayloadIsNamedWithWhyAndNotTakenForEmpty) {
    script::CookieSettings small = script::CookieSettings::builtIn();
    small.maxFileBytes = 64;
    VekCookie cookie(small);
    ASSERT_TRUE(cookie.save("a payload of some twenty-nine"));
    const std::string path = dataPath(cookie);
    const std::string good = readBytes(path);
    std::string flipped = good;
    flipped[3] = static_cast<char>(~flipped[3]);
    const std::string size = std::to_string(good.size()), torn = std::to_string(good.size() - 8);
    struct Row {
        const char* damage;
        std::string bytes;
        std::string why;
    };
    const Row rows[] = {
        {"emptied", "", "the file is empty"},
        {"zeroed", std::string(good.size(), '\0'), "the file holds only zero bytes (" + size + ")"},
        {"torn", good.substr(0, good.size() - 8), "the file is damaged: its " + torn + " bytes are no sealed payload"},
        {"a byte changed", flipped, "the file is damaged: its " + size + " bytes are no sealed payload"},
        {"larger than the limit", std::string(65, 'x'), "the file is larger than the cookie size limit (64 bytes)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.damage);
        writeBytes(path, row.bytes);
        test_support::StdoutCapture capture;
        std::string why;
        EXPECT_EQ(cookie.read(&why), std::nullopt);
        EXPECT_NE(why.find(row.why), std::string::npos) << why;
        EXPECT_TRUE(capture.contains("can't read file " + path + ": " + row.why)) << capture.text();
        EXPECT_EQ(readBytes(path), row.bytes);
    }
}

TEST_F(CookieStore, AFailedWriteGivesTheSystemsReason) {
    VekCookie cookie;
    const std::string blocked = home.root() + "/blocked";
    writeBytes(blocked, "a file, not a folder");
    engine::file::getWritableFileSystem().setPath((blocked + "/").c_str());
    std::string why;
    EXPECT_FALSE(cookie.save("x", &why));
    EXPECT_NE(why.find(blocked), std::string::npos) << why;
    EXPECT_NE(why.find("Not a directory"), std::string::npos) << why;
}

TEST_F(CookieStore, CutOrExtendedFilesLoadEmpty) {
    VekCookie cookie;
    ASSERT_TRUE(cookie.save("payload"));
    const std::string good = readBytes(dataPath(cookie));
    for (const std::string& bad : {std::string(), good.substr(0, 4), good.substr(0, good.size() - 1),
                                   good.substr(0, good.size() - 8), good + "x", good + std::string(8, 'x')}) {
        writeBytes(dataPath(cookie), bad);
        EXPECT_EQ(cookie.load(), "") << bad.size();
    }
}

TEST_F(CookieStore, FolderInPlaceOfTheFileLoadsEmpty) {
    VekCookie cookie;
    std::filesystem::create_directories(dataPath(cookie));
    EXPECT_EQ(cookie.load(), "");
}

TEST_F(CookieStore, FileOfAnotherUserLoadsEmpty) {
    std::string sealed;
    std::string name;
    {
        VekCookie cookie;
        ASSERT_TRUE(cookie.save("mine"));
        sealed = readBytes(dataPath(cookie));
        name = cookie.fileName();
    }
    home.use(home.root() + "/other-user");
    VekCookie other;
    ASSERT_EQ(other.fileName(), name);  // the name depends on the installation only
    writeBytes(dataPath(other), sealed);
    EXPECT_EQ(other.load(), "");
}

TEST_F(CookieStore, IdentityParametersSelectAnotherFile) {
    VekCookie plain;
    ASSERT_TRUE(plain.save("default identity"));
    for (const char* chunk : {"login_code = '42'", "top_screen_server = 'top1'", "ver_type = 3"}) {
        auto params = std::make_shared<base::VekParams>();
        ASSERT_TRUE(params->runChunk(chunk));
        base::VekParams::setCurrent(params);
        VekCookie changed;
        EXPECT_NE(changed.fileName(), plain.fileName()) << chunk;
        EXPECT_EQ(changed.load(), "") << chunk;
    }
    auto defaults = std::make_shared<base::VekParams>();
    ASSERT_TRUE(defaults->runChunk("ver_type = 1 login_code = ''"));
    base::VekParams::setCurrent(defaults);
    VekCookie same;
    EXPECT_EQ(same.fileName(), plain.fileName());
    EXPECT_EQ(same.load(), "default identity");
}

TEST_F(CookieStore, FailedWriteIsReportedAndKeepsTheOldFile) {
    VekCookie cookie;
    ASSERT_TRUE(cookie.save("old"));
    // A folder that cannot hold the temporary file: the write fails even for root.
    const std::string blocked = home.root() + "/blocked";
    writeBytes(blocked, "a file, not a folder");
    engine::file::getWritableFileSystem().setPath((blocked + "/").c_str());
    EXPECT_FALSE(cookie.save("new"));
    home.use(home.root());  // mounts the real folder again
    EXPECT_EQ(cookie.load(), "old");
}

TEST_F(CookieStore, FailedReplaceRemovesTheTemporaryFile) {
    VekCookie cookie;
    // A folder under the data file's name: the rename over it fails.
    std::filesystem::create_directories(dataPath(cookie) + "/inside");
    EXPECT_FALSE(cookie.save("new"));
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.dataFolder())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(CookieStore, TooLargePayloadIsRefused) {
    script::CookieSettings settings = script::CookieSettings::builtIn();
    settings.maxFileBytes = 20;
    VekCookie cookie(settings);
    EXPECT_TRUE(cookie.save(std::string(11, 'a')));   // 20-byte file
    EXPECT_FALSE(cookie.save(std::string(12, 'a')));  // 28-byte file
    EXPECT_EQ(cookie.load(), std::string(11, 'a'));
}

TEST_F(CookieStore, LockTwiceKeepsOneDescriptor) {
    VekCookie cookie;
    ASSERT_TRUE(cookie.lock());
    const int open = openDescriptors();
    EXPECT_TRUE(cookie.lock());
    EXPECT_EQ(openDescriptors(), open);
    EXPECT_TRUE(cookie.lockHeld());
    EXPECT_EQ(cookie.lockPath(), home.dataFolder() + cookie.fileName() + ".lock");
}

// Holding the lock, the store clears what a crash left of its own saves,
// and nothing of another identity's, which may be under way beside it.
TEST_F(CookieStore, TakingTheLockClearsWhatACrashLeftOfItsOwnSaves) {
    VekCookie cookie;
    const std::string own = home.dataFolder() + "." + cookie.fileName() + ".Ab12Cd";
    const std::string other = home.dataFolder() + ".2f16419.dat.Ab12Cd";
    writeBytes(own, "torn");
    writeBytes(other, "beside");
    ASSERT_TRUE(cookie.lock());
    EXPECT_FALSE(std::filesystem::exists(own));
    EXPECT_TRUE(std::filesystem::exists(other));
    // The other identity's store is held by no process here: nothing to leave alone.
    EXPECT_FALSE(VekCookie::heldByAnotherProcess(home.dataFolder(), "2f16419.dat"));
    EXPECT_FALSE(VekCookie::heldByAnotherProcess(home.dataFolder(), cookie.fileName()));  // this process's own
}

TEST_F(CookieStore, SecondProcessIsRefused) {
    VekCookie first;
    ASSERT_TRUE(first.lock());
    const test_support::ChildEnd refused = inChildProcess(startUp);
    EXPECT_EQ(refused.exitCode, 255);  // exit code -1
    EXPECT_EQ(refused.said, refusalNamingThisProcess(first));
    EXPECT_TRUE(first.lockHeld());
    // A second object in the same process is refused too (the lock belongs
    // to the open file, not to the process).
    VekCookie second;
    EXPECT_FALSE(second.lock());
    EXPECT_FALSE(second.lockHeld());
}

// A holder that says it is ending in order (a followed build stopped once
// its follower was killed) is waited for, and the start takes the lock once
// it has ended; one that says nothing refuses the start at once.
TEST_F(CookieStore, AStartWaitsForAHolderThatSaysItIsEnding) {
    for (const bool saysEnding : {true, false}) {
        SCOPED_TRACE(saysEnding ? "says it is ending" : "says nothing");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            auto* held = new VekCookie;  // ends without its destructor
            if (!held->lock())
                _exit(1);
            if (saysEnding)
                held->sayEnding();
            (void)!write(ready[1], "x", 1);
            usleep(800 * 1000);
            _exit(0);
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        std::string message;
        test_support::LogCapture captured;
        const int started = startUp(message);
        int status = 0;
        waitpid(holder, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (saysEnding) {
            EXPECT_EQ(started, 0) << message;
            EXPECT_NE(captured.text().find("its holder was ending (pid " + std::to_string(holder)), std::string::npos)
                << captured.text();
        } else {
            EXPECT_EQ(started, -1);
            EXPECT_EQ(message.rfind(script::kAlreadyRunningMessage, 0), 0u) << message;
        }
    }
}

TEST_F(CookieStore, LockIsFreeAgainAfterTheHolderEnds) {
    std::string lockPath;
    {
        VekCookie first;
        ASSERT_TRUE(first.lock());
        lockPath = first.lockPath();
    }
    // The lock file stays behind: unlinking it could give two holders.
    EXPECT_TRUE(std::filesystem::exists(lockPath));
    EXPECT_EQ(inChildProcess(startUp).exitCode, 0);
    VekCookie next;
    EXPECT_TRUE(next.lock());
}

TEST_F(CookieStore, LockReleasedWhenAHolderProcessDies) {
    // The child takes the lock and ends without any destructor running.
    const test_support::ChildEnd holder = inChildProcess([](std::string&) {
        auto* leaked = new VekCookie;
        return leaked->lock() ? 0 : 1;
    });
    EXPECT_EQ(holder.exitCode, 0);
    VekCookie cookie;
    EXPECT_TRUE(cookie.lock());
}

// A lock file that cannot be made is refused with its own reason, never as
// another instance, and leaves the lock to the next try.
TEST_F(CookieStore, UnopenableLockFileIsRefusedWithItsReason) {
    VekCookie cookie;
    const std::string inTheWay = home.dataFolder() + cookie.lockName();
    std::filesystem::create_directories(inTheWay);
    EXPECT_FALSE(cookie.lock());
    EXPECT_FALSE(cookie.lockHeld());
    EXPECT_EQ(cookie.lockFailure(), "Error (Is a directory) create file: " + inTheWay);
    try {
        cookie.lockOrThrow();
        ADD_FAILURE() << "no exception";
    } catch (const script::LockUnavailable& e) {
        EXPECT_EQ(std::string(e.what()), cookie.lockFailure());
        EXPECT_TRUE(e.folderFault());
    }
    std::filesystem::remove(inTheWay);
    VekCookie next;
    EXPECT_TRUE(next.lock());
    EXPECT_EQ(next.lockFailure(), "");
}

// Without a descriptor for the instance socket or for the lock file the
// lock fails with the reason, which is no fault of the data folder.
TEST_F(CookieStore, NoDescriptorLeftIsAFailureOfTheProcessNotOfTheFolder) {
    struct Row {
        int freeDescriptors;
        const char* reason;
    };
    const Row rows[] = {{0, "can't make the instance socket: Too many open files"},
                        {1, "Error (Too many open files) create file: "}};
    for (const Row& row : rows) {
        const test_support::ChildEnd r = inChildProcess([&row](std::string& text) {
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(openDescriptors() + 8);
            ::setrlimit(RLIMIT_NOFILE, &limit);
            std::vector<int> filler;
            for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
                filler.push_back(fd);
            for (int i = 0; i < row.freeDescriptors; ++i) {
                ::close(filler.back());
                filler.pop_back();
            }
            try {
                VekCookie cookie;
                cookie.lockOrThrow();
                text = "locked";
                return 1;
            } catch (const script::LockUnavailable& e) {
                text = e.what();
                return e.folderFault() ? 2 : 0;
            } catch (const std::exception& e) {
                text = e.what();
                return 3;
            }
        });
        EXPECT_EQ(r.exitCode, 0) << row.freeDescriptors << ": " << r.said;
        EXPECT_NE(r.said.find(row.reason), std::string::npos) << r.said;
    }
}

// The lock outlives its folder: with the data folder removed or replaced
// while the holder runs, a second process of the installation, which finds
// no lock file there, is refused all the same.
TEST_F(CookieStore, TheLockHoldsWhenTheDataFolderGoesAway) {
    const std::function<void(const std::string&)> changes[] = {
        [](const std::string& folder) { std::filesystem::remove_all(folder); },
        [](const std::string& folder) {
            std::filesystem::rename(folder, folder.substr(0, folder.size() - 1) + ".old");
            std::filesystem::create_directories(folder);
        },
    };
    for (const auto& change : changes) {
        home.use(home.root() + "/run-" + std::to_string(&change - changes));
        VekCookie first;
        ASSERT_TRUE(first.lock());
        change(home.dataFolder());
        const test_support::ChildEnd refused = inChildProcess(startUp);
        EXPECT_EQ(refused.exitCode, 255);
        EXPECT_EQ(refused.said, refusalNamingThisProcess(first));
        VekCookie second;
        EXPECT_FALSE(second.lock());
        EXPECT_EQ(second.lockFailure(), "");
    }
}

// Another data folder is another installation; a lock file held by an older
// build, which knows only the file, refuses the start too.
TEST_F(CookieStore, TheLockBelongsToTheInstallationWithItsDataFolder) {
    VekCookie first;
    ASSERT_TRUE(first.lock());
    const std::string firstFolder = home.dataFolder();
    home.use(home.root() + "/other-user");
    VekCookie elsewhere;
    EXPECT_TRUE(elsewhere.lock());
    home.use(home.root() + "/third-user");
    VekCookie older;
    const int fd = ::open((home.dataFolder() + older.lockName()).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(older.lock());
    EXPECT_EQ(older.lockFailure(), "");
    EXPECT_EQ(older.lockHolder(), ::getpid());  // named from the file's lock
    ::close(fd);
    EXPECT_TRUE(older.lock());
    EXPECT_NE(firstFolder, home.dataFolder());
}

TEST_F(CookieStore, CurrentStoreIsProcessWide) {
    EXPECT_EQ(VekCookie::instance(), nullptr);
    auto store = std::make_shared<VekCookie>();
    VekCookie::setInstance(store);
    EXPECT_EQ(VekCookie::instance(), store);
    VekCookie::setInstance(nullptr);
    EXPECT_EQ(VekCookie::instance(), nullptr);
}

}  // namespace
