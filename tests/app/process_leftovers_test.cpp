// What kills during saves leave in the data folder: the temporary files of
// replacements cut short, empty or whole, of every writer. The next start
// removes them, and nothing that only looks like one, nor a save under way
// of the store of an identity that runs beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

const char* const kDataFolder = "xdg/D11D59FE/EEFBF3BC3CC0/";

TEST(ProcessLeftovers, AStartRemovesTheTemporaryFilesOfEveryWriterAndNothingElse) {
    WorkFolder folder;
    writeScriptTree(folder, "oxy.log('started') oxy.Run('_exit')()");
    const std::string data = kDataFolder;
    const std::vector<std::string> leftovers = {
        data + ".5c89519b.dat.A4N9IC",               // the scripts' store
        data + ".crashimg.Qx7pLm",                   // a flat-memory image
        data + ".crashimg-side.lOOu2W",              // its sealed side file
        data + "saves/.accounting.img.a1B2c3",       // the accounting image
        data + "saves/.7.gsd.zzzzzz",                // a game-data slot
        data + "shader_cache/.0a1b2c3d.bin.Ab12Cd",  // a linked program
        data + "data/.0123456789abcdef.1.q0Q0q0",    // the bundle's copy, flat cache files
        data + "data/.cache/.0123456789abcdef.1.AAAAAA",
        data + "data/app/linux-x64-1/.sign.html.k3J9aa",  // the staged update
        data + "data/app/linux-x64-1/.quva.Z9y8X7",
        data + "remote_config/.config.m1N2o3",       // the remote configuration's cache
        data + ".3a7b.dat.B1b2B3",  // the store of an identity that does not run (its lock file free)
    };
    folder.write(data + "3a7b.dat.lock", "");
    for (size_t i = 0; i < leftovers.size(); ++i)
        folder.write(leftovers[i], i % 2 ? "" : "a whole new file, never renamed");
    const std::vector<std::string> kept = {
        data + "crashimg",
        data + "crashimg-side",
        data + ".crashimg.lOOu2",    // five characters
        data + ".crashimg.lOOu2Wx",  // seven
        data + ".crashimg.lOO-2W",   // not mkostemp's alphabet
        data + "crashimg.lOOu2W",    // not hidden
        // The same shape in folders that no writer replaces files in.
        data + "saves/old/.accounting.img.a1B2c3",
        data + "data/app/linux-x64-2/.sign.html.k3J9aa",
        data + "notes/.a.b1C2d3",
        ".config.html.a1B2c3",  // the working folder
        // A save under way of the store of an identity that runs beside
        // (this test holds its lock, as a top screen's process would).
        data + ".2f16419.dat.Ab12Cd",
    };
    for (const std::string& name : kept)
        folder.write(name, "keep");
    folder.write(data + "2f16419.dat.lock", "");
    const int besideLock = ::open((folder.path() / (data + "2f16419.dat.lock")).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(besideLock, 0);
    ASSERT_EQ(::flock(besideLock, LOCK_EX | LOCK_NB), 0);
    // A folder and a link in the shape.
    fs::create_directories(folder.path() / (data + ".folder.abcdef"));
    fs::create_symlink(folder.path() / (data + "crashimg"), folder.path() / (data + ".link.abcdef"));

    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out;
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    ASSERT_EQ(countLines(r.out, "started"), 1) << r.out;
    for (const std::string& name : leftovers)
        EXPECT_FALSE(folder.exists(name)) << name << " is still there";
    for (const std::string& name : kept)
        EXPECT_EQ(folder.read(name), "keep") << name;
    EXPECT_TRUE(fs::is_directory(folder.path() / (data + ".folder.abcdef")));
    EXPECT_TRUE(fs::is_symlink(folder.path() / (data + ".link.abcdef")));
    ::close(besideLock);
}

}  // namespace
