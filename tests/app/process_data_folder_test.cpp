// A terminal without a data folder it can use: no home, a home that cannot
// be made, a data folder on a read-only file system or one its user cannot
// write. The terminal refuses to
// start with exit code 4 and the cause on standard error and in the log; it
// writes nothing anywhere, and the next start with the folder mended finds
// the accounting memory as the last run left it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <set>

#include "tests/app/page_quotes.h"
#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

const char* const kDataFolder = "xdg/D11D59FE/EEFBF3BC3CC0/";
constexpr int kNoDataFolder = 4;

// Every path below the folder, the collected output of its runs left out.
std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (name.size() < 4 || (name.substr(name.size() - 4) != ".out" && name.substr(name.size() - 4) != ".err"))
            names.insert(name);
    }
    return names;
}

// Books 7 once, then logs what the memory holds and ends.
void writeBookingTree(const WorkFolder& folder) {
    writeScriptTree(folder,
                    "if sram.getCredit() == 0 then assert(sram.incCredit(7, sram.CreditFrom.key)) end\n"
                    "oxy.log('main ran: loaded=', tostring(sram.loaded()), ' credit=', sram.getCredit(),"
                    " ' error=', tostring(sram.getErrorState()))\n"
                    "oxy.Run('_exit')()");
}

struct Refusal {
    const char* what;
    // The program and its arguments for the refused run, given the work folder.
    std::function<std::pair<std::string, std::vector<std::string>>(const WorkFolder&)> start;
    std::string cause;  // a part of the line on standard error
};

TEST(ProcessDataFolder, WithoutAUsableDataFolderTheTerminalRefusesToStartAndWritesNothing) {
    const std::string quva = programPath().string();
    const std::vector<Refusal> rows = {
        {"no HOME and no XDG_DATA_HOME",
         [&](const WorkFolder&) {
             return std::pair<std::string, std::vector<std::string>>{"/usr/bin/env",
                                                                     {"-u", "HOME", "-u", "XDG_DATA_HOME", quva}};
         },
         "no data folder: neither XDG_DATA_HOME nor HOME environment is set"},
        // A home below a plain file cannot be made, not even by root.
        {"a home that does not exist and cannot be made",
         [&](const WorkFolder& folder) {
             const std::string home = "HOME=" + (folder.path() / "plain/home").string();
             return std::pair<std::string, std::vector<std::string>>{"/usr/bin/env",
                                                                     {"-u", "XDG_DATA_HOME", home, quva}};
         },
         "Not a directory"},
        {"XDG_DATA_HOME that cannot be made",
         [&](const WorkFolder& folder) {
             const std::string xdg = "XDG_DATA_HOME=" + (folder.path() / "plain/xdg").string();
             return std::pair<std::string, std::vector<std::string>>{"/usr/bin/env", {xdg, quva}};
         },
         "Not a directory"},
    };
    const bool rootSavesBefore = fs::exists("/saves");
    for (const Refusal& row : rows) {
        SCOPED_TRACE(row.what);
        WorkFolder folder;
        writeBookingTree(folder);
        folder.write("plain", "a file, not a folder");
        const std::set<std::string> before = listing(folder.path());
        const auto [program, args] = row.start(folder);
        const ProcessResult r = run(folder, args, std::chrono::seconds(60), program);
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, kNoDataFolder) << r.out << r.err;
        // The cause is the one line on standard error, and the log's error line.
        ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_TRUE(lineMatchesQuote(lines(r.err)[0], pageQuote("operator.md", "| no data folder", "no data folder: ")))
            << r.err;
        EXPECT_NE(r.err.find(row.cause), std::string::npos) << r.err;
        EXPECT_EQ(countLines(r.out, ";ERROR;" + lines(r.err)[0]), 1) << r.out;
        EXPECT_EQ(countLines(r.err, "already running"), 0) << r.err;
        EXPECT_EQ(countLines(r.out, "main ran"), 0) << r.out;
        EXPECT_EQ(countLines(r.out, "GL Vendor"), 0) << "the refused terminal opened a window";
        // Nothing was written: not in the working folder, not at the root.
        EXPECT_EQ(listing(folder.path()), before);
        EXPECT_EQ(fs::exists("/saves"), rootSavesBefore);

        // The next start with a data folder starts from zero, as a first start.
        const ProcessResult next = run(folder, {});
        EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
        EXPECT_EQ(countLines(next.out, "main ran: loaded=true credit=7 error=false"), 1) << next.out;
    }
}

// The data folder on a file system mounted read-only at the start (a mount
// namespace of the test's own, where the system lets it make one): the cause
// goes to standard error, not "The application is already running.", and
// the next start on the writable folder finds the figures of the run before.
TEST(ProcessDataFolder, AReadOnlyDataFolderAtTheStartIsRefusedWithItsCause) {
    WorkFolder folder;
    writeBookingTree(folder);
    const ProcessResult first = run(folder, {});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    ASSERT_EQ(countLines(first.out, "main ran: loaded=true credit=7 error=false"), 1) << first.out;
    const std::set<std::string> before = listing(folder.path() / kDataFolder);

    const std::string data = (folder.path() / kDataFolder).string();
    const std::string script = "mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" || exit 77\n"
                               "exec \"$0\"\n";
    const ProcessResult r = run(folder, {"-m", "/bin/sh", "-c", script, programPath().string(), data},
                                std::chrono::seconds(60), "/usr/bin/unshare");
    if (r.exitCode == 77 || (r.exitCode == 1 && r.out.empty()))
        GTEST_SKIP() << "no read-only mount of a mount namespace of its own here: " << r.err;
    EXPECT_EQ(r.exitCode, kNoDataFolder) << r.out << r.err;
    ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(
        lineMatchesQuote(lines(r.err)[0], pageQuote("operator.md", "| no data folder", "the data folder cannot be used: ")))
        << r.err;
    EXPECT_NE(r.err.find("Read-only file system"), std::string::npos) << r.err;
    EXPECT_EQ(countLines(r.err, "already running"), 0) << r.err;
    EXPECT_EQ(countLines(r.out, ";ERROR;" + lines(r.err)[0]), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "main ran"), 0) << r.out;

    EXPECT_EQ(listing(folder.path() / kDataFolder), before);
    const ProcessResult next = run(folder, {});
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    EXPECT_EQ(countLines(next.out, "main ran: loaded=true credit=7 error=false"), 1) << next.out;
}

// Every entry below `path`, and `path` itself, given to the user.
void giveTo(const fs::path& path, uid_t user, gid_t group) {
    ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        ASSERT_EQ(::lchown(entry.path().c_str(), user, group), 0) << entry.path();
}

// A data folder its user cannot write while the lock file in it is still
// that user's (what a restore done as root leaves), or one below a folder
// its user may not enter (a `cp -r` restore as root of the folder above):
// the start is refused as for any data folder that cannot be used, exit
// code 4 and the folder that is wrong named, and the next start with the
// folders given back finds the memory as it was. As root the terminal runs
// as nobody and the folder is root's; as any other user the folder loses
// its permissions.
TEST(ProcessDataFolder, ADataFolderItsUserCannotWriteOrReachIsRefusedWithTheFolderNamed) {
    struct Row {
        const char* what;
        const char* closed;     // below the work folder
        fs::perms rootsMode;    // as root's, the folder's mode
        fs::perms usersMode;    // as the user's own (not root), its mode
        const char* quoteStart; // the quote of the page the line matches
        const char* cause;      // after the closed folder's path
        bool topScreen;         // the refused start is a top screen's, which never keeps the folder
    };
    const Row rows[] = {
        {"the data folder not writable", kDataFolder, fs::perms(0555), fs::perms(0555),
         "the data folder cannot be used: ",
         " is not writable: Permission denied", false},
        {"a top screen's, the data folder not writable", kDataFolder, fs::perms(0555), fs::perms(0555),
         "the data folder cannot be used: ", " is not writable: Permission denied", true},
        {"a folder above it closed", "xdg/D11D59FE/", fs::perms(0700), fs::perms(0), "no data folder: ",
         " is there, but this user (uid ", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WorkFolder folder;
        writeBookingTree(folder);
        const bool asRoot = ::geteuid() == 0;
        constexpr uid_t kNobody = 65534;
        std::vector<std::string> args;
        std::string program = programPath().string();
        if (asRoot) {
            giveTo(folder.path(), kNobody, kNobody);
            args = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
            program = "/usr/bin/setpriv";
        }
        const ProcessResult first = run(folder, args, std::chrono::seconds(60), program);
        ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
        ASSERT_EQ(countLines(first.out, "main ran: loaded=true credit=7 error=false"), 1) << first.out;
        std::vector<std::string> refusedArgs = args;
        if (row.topScreen) {
            // It has run before (its script fails, booking nothing): its own
            // lock file is there and its user's.
            refusedArgs.insert(refusedArgs.end(), {"top_screen_server='top1'", "cfg='config'"});
            run(folder, refusedArgs, std::chrono::seconds(60), program);
        }
        const fs::path data = folder.path() / kDataFolder;
        const std::set<std::string> before = listing(data);
        // The lock files are there, and the terminal's user's.
        ASSERT_EQ(std::count_if(before.begin(), before.end(),
                                [](const std::string& name) { return name.ends_with(".dat.lock"); }),
                  row.topScreen ? 2 : 1);

        const fs::path closed = folder.path() / row.closed;
        if (asRoot)
            ASSERT_EQ(::chown(closed.c_str(), 0, 0), 0);
        fs::permissions(closed, asRoot ? row.rootsMode : row.usersMode);
        const ProcessResult refused = run(folder, refusedArgs, std::chrono::seconds(60), program);
        EXPECT_EQ(refused.exitCode, kNoDataFolder) << refused.out << refused.err;
        ASSERT_EQ(lines(refused.err).size(), 1u) << refused.err;
        EXPECT_TRUE(
            lineMatchesQuote(lines(refused.err)[0], pageQuote("operator.md", "| no data folder", row.quoteStart)))
            << refused.err;
        EXPECT_NE(refused.err.find(closed.string() + row.cause), std::string::npos) << refused.err;
        EXPECT_EQ(countLines(refused.err, "Couldn't create"), 0) << refused.err;
        EXPECT_EQ(countLines(refused.out, "main ran"), 0) << refused.out;

        fs::permissions(closed, fs::perms(0700));
        if (asRoot)
            ASSERT_EQ(::chown(closed.c_str(), kNobody, kNobody), 0);
        EXPECT_EQ(listing(data), before);
        const ProcessResult next = run(folder, args, std::chrono::seconds(60), program);
        EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
        EXPECT_EQ(countLines(next.out, "main ran: loaded=true credit=7 error=false"), 1) << next.out;
    }
}

}  // namespace

namespace {

// Books 7 each run and says what the memory holds.
void writeEveryRunBooksTree(const WorkFolder& folder) {
    writeScriptTree(folder,
                    "local booked = sram.incCredit(7, sram.CreditFrom.key)\n"
                    "oxy.log('main ran: booked=', tostring(booked), ' loaded=', tostring(sram.loaded()),"
                    " ' credit=', sram.getCredit(), ' error=', tostring(sram.getErrorState()))\n"
                    "oxy.Run('_exit')()");
}

// The data folder's disk not mounted at a start: its mount point (here
// XDG_DATA_HOME) an empty folder, while the memory's witness, in the home's
// state folder, names the image the last run kept. That start is not a first
// start: it writes no saves, names the missing image and refuses every
// booking; the figures come back with the disk, and removing the witness is
// the attendant's way to start a new memory. A new cabinet books at once.
// The folder is the same however its path is written (a doubled slash).
TEST(ProcessDataFolder, AStartWithoutItsDiskIsNotAFirstStartWhereTheWitnessNamesTheImage) {
    struct Row {
        const char* what;
        bool removeWitness;
        const char* afterwards;  // the run after the start without the disk, the disk back
        const char* xdgWritten;  // how XDG_DATA_HOME writes the mount point below the home
    };
    const Row rows[] = {
        {"the disk back", false, "main ran: booked=true loaded=true credit=14 error=false", "xdg"},
        {"the witness removed before the disk is back", true,
         "main ran: booked=true loaded=true credit=7 error=false", "xdg"},
        {"a mount point written with a doubled slash", false,
         "main ran: booked=true loaded=true credit=14 error=false", "xdg//"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WorkFolder folder;
        writeEveryRunBooksTree(folder);
        const std::map<std::string, std::string> env = {
            {"XDG_DATA_HOME", folder.path().string() + "/" + row.xdgWritten}};
        const auto run = [&](const WorkFolder& in, const std::vector<std::string>& args) {
            return process_test::run(in, args, std::chrono::seconds(60), "quva", env);
        };
        const ProcessResult first = run(folder, {});
        EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
        EXPECT_EQ(countLines(first.out, "main ran: booked=true loaded=true credit=7 error=false"), 1) << first.out;
        const std::vector<fs::path> witnesses = memoryWitnesses(folder);
        ASSERT_EQ(witnesses.size(), 1u);
        const fs::path witness = witnesses.front();

        const fs::path xdg = folder.path() / "xdg";
        fs::rename(xdg, folder.path() / "disk");
        fs::create_directories(xdg);
        const ProcessResult without = run(folder, {});
        EXPECT_EQ(without.exitCode, 0) << without.out << without.err;
        EXPECT_EQ(countLines(without.out, "main ran: booked=false loaded=false credit=0 error=1"), 1) << without.out;
        const std::string quote = pageQuote("operator.md", "| data folder, removed or unmounted at the next start |", "accounting image missing");
        int named = 0;
        for (const std::string& line : lines(without.out))
            named += lineMatchesQuote(line, quote) ? 1 : 0;
        EXPECT_EQ(named, 1) << quote << "\n" << without.out;
        // Nothing under the mount point: no folder, no lock file, no data/.
        EXPECT_EQ(listing(xdg), std::set<std::string>{});

        if (row.removeWitness)
            fs::remove(witness);
        else {
            fs::remove_all(xdg);
            fs::rename(folder.path() / "disk", xdg);
        }
        const ProcessResult after = run(folder, {});
        EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
        EXPECT_EQ(countLines(after.out, row.afterwards), 1) << after.out;
    }
}

}  // namespace
