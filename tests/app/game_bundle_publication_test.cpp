// How make_game_bundle puts a publication in place: whole or not at all. An
// output folder it cannot replace, or a configuration it cannot publish, is
// refused with a line before anything is written; a write that fails leaves
// the previous publication as it was; the tool killed at any step of a
// publication over an earlier one leaves the earlier or the new publication
// whole; a republication holds only its own files; and a configuration
// beside config.html is published, so that a game switches to it and back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "bundle/res_collector_prop.h"
#include "tests/app/process_runner.h"
#include "tests/app/published_game.h"
#include "tests/support/manual_blocks.h"
#include "tools/bundle_writer/bundle_content.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/bundle_writer/bundle_writer.h"
#include "tools/bundle_writer/publication.h"

// Named, since the test programs are built as unity builds: the folder's
// other files have their own RefusedCase.
namespace game_bundle_publication_test {

using namespace process_test;

// A folder's files by name with their bytes; "/" ends a folder's name. The
// outputs of the processes run in the work folder are not listed.
using Listing = std::map<std::string, std::string>;

Listing listing(const fs::path& folder) {
    Listing files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() != ".out" && entry.path().extension() != ".err")
            files[entry.path().filename().string() + (entry.is_directory() ? "/" : "")] =
            entry.is_regular_file() ? readText(entry.path()) : "";
    return files;
}

// The hidden folders a publication of `name` keeps or leaves beside it.
std::vector<std::string> besides(const fs::path& parent, const std::string& name) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(parent))
        if (entry.path().filename().string().rfind("." + name + ".", 0) == 0)
            found.push_back(entry.path().filename().string());
    return found;
}

// A game that publishes, its scripts logging which publication they are.
void writeGame(const fs::path& game, const std::string& version, uint32_t colour, bool extraFiles) {
    writeText(game / "config.html", "main1 = \"000000000000b0b0\"\nbuild = \"\"\n");
    writeText(game / "system/init.lua", "oxy.setClearColor(0x000000FF)\n");
    writeText(game / "art/a.tga", bundle_writer::tgaSolid(8, 4, colour));
    writeText(game / "system/main.lua",
              "return function()\n"
              "    local picture = oxy.ResAnim(\"/art/a.tga\")\n"
              "    oxy.loader.start()\n"
              "    oxy.getAppEvents():addOnUpdate(function()\n"
              "        if not oxy.loader.getProgress().loaderReady then return end\n"
              "        oxy.log(\"publication " + version + ", picture \", picture:getW())\n"
              "        oxy.Run(\"_exit\")()\n"
              "    end)\n"
              "end\n");
    if (extraFiles) {
        writeText(game / "art/b.tga", bundle_writer::tgaSolid(4, 4, colour));
        writeText(game / "data/table.bin", std::string(3000, 'x'));
        writeText(game / "system/rules.lua", "return {}\n");
    }
}

// These tests are of the publication's steps, which publish a changed game
// into the same folder, for a terminal that reads it itself (--local); the
// rule for a changed game under the name of the publication in place has
// its own test.
ProcessResult publish(const WorkFolder& work, const std::string& game, const std::string& output,
                      const std::map<std::string, std::string>& env = {}) {
    return run(work, {"--local", game, output}, std::chrono::seconds(120), kGameBundleTool, env);
}

// The refusals: the folder and the output as a row sets them up, the line,
// exit code 1, and nothing written where the row looks.
struct RefusedCase {
    const char* name;
    std::function<void(const WorkFolder&)> setUp;  // after a game of "game" that publishes
    std::string output;
    std::string line;       // on a line of the error output, after "make_game_bundle: "
    std::string untouched;  // a path of the work folder whose listing the tool must not change
};

void PrintTo(const RefusedCase& refused, std::ostream* out) { *out << refused.name; }

class GameBundlePublicationRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(GameBundlePublicationRefuses, WithALineAndNothingWritten) {
    WorkFolder work;
    writeGame(work.path() / "game", "A", 0xFF0000FF, false);
    GetParam().setUp(work);
    const Listing before = listing(work.path() / GetParam().untouched);
    const bool outputThere = fs::exists(fs::symlink_status(work.path() / "published"));
    const ProcessResult r = publish(work, "game", GetParam().output);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(countLines(r.err, "make_game_bundle: " + GetParam().line), 1) << r.err;
    EXPECT_EQ(listing(work.path() / GetParam().untouched), before);
    // No staging folder, no output folder of its own.
    EXPECT_TRUE(besides(work.path(), "published").empty());
    if (!outputThere)
        EXPECT_FALSE(fs::exists(fs::symlink_status(work.path() / "published"))) << r.err;
}

void nothing(const WorkFolder&) {}

// The game published, then a file put beside it by someone else (the
// name of a publication's file, some of them).
std::function<void(const WorkFolder&)> publishedWith(const std::string& path) {
    return [path](const WorkFolder& work) {
        ASSERT_EQ(publish(work, "game", "published").exitCode, 0);
        work.write("published/" + path, "put beside the publication");
    };
}

void setMain1(const WorkFolder& work, const std::string& name) {
    work.write("game/config.html", "main1 = \"" + name + "\"\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, GameBundlePublicationRefuses,
    ::testing::Values(
        RefusedCase{"TheGameFolderItself", nothing, "game",
                    "the output folder 'game' is the game folder: publish into a folder of its own", "game"},
        RefusedCase{"InsideTheGameFolder", nothing, "game/published",
                    "the output folder 'game/published' lies inside the game folder 'game'", "game"},
        RefusedCase{"InsideTheGameFolderBySteps", nothing, "other/../game/art/published",
                    "the output folder 'other/../game/art/published' lies inside the game folder", "game/art"},
        RefusedCase{"TheCurrentFolder", nothing, ".", "the output folder '.' has no name of its own", "."},
        RefusedCase{"AFolderAboveTheGame",
                    [](const WorkFolder& work) {
                        fs::create_directories(work.path() / "top");
                        fs::rename(work.path() / "game", work.path() / "top/game");
                        fs::create_symlink("top/game", work.path() / "game");
                    },
                    "top", "the game folder 'game' lies inside the output folder 'top'", "top"},
        RefusedCase{"ALinkToDevFull",
                    [](const WorkFolder& work) { fs::create_symlink("/dev/full", work.path() / "published"); },
                    "published", "the output folder 'published' is a symbolic link", "."},
        RefusedCase{"AFolderOfOtherFiles", [](const WorkFolder& work) { work.write("mine/notes.txt", "mine"); },
                    "mine", "the output folder 'mine' holds 'notes.txt', which no publication writes", "mine"},
        // Beside the publication in place, what it did not make is refused
        // by name, though a publication could have made it: the
        // republication would have removed it with the folder.
        RefusedCase{"AnUpdateFolderBesideThePublication", publishedWith("app/linux-x64-1/ver.html"), "published",
                    "the output folder 'published' holds 'app', which the publication in place did not make (its "
                    "publication.files does not name it): a publication replaces the whole folder, so move it out "
                    "of the folder or publish into another one",
                    "published"},
        RefusedCase{"AnotherGamesConfigurationBesideThePublication", publishedWith("local_message.html"),
                    "published", "the output folder 'published' holds 'local_message.html', which the publication in "
                    "place did not make", "published"},
        RefusedCase{"AnotherBundleBesideThePublication", publishedWith("00000000000a5e55"), "published",
                    "the output folder 'published' holds '00000000000a5e55', which the publication in place did not "
                    "make", "published"},
        RefusedCase{"AFile", [](const WorkFolder& work) { work.write("afile", "a file"); }, "afile",
                    "the output 'afile' is no folder", "."},
        RefusedCase{"BelowAFile", [](const WorkFolder& work) { work.write("afile", "a file"); }, "afile/published",
                    "cannot make the folder afile", "."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Configurations, GameBundlePublicationRefuses,
    ::testing::Values(
        RefusedCase{"AMain1WithAPath", [](const WorkFolder& w) { setMain1(w, "0/../../escaped_bundle"); },
                    "published", "\"game/config.html\": main1 '0/../../escaped_bundle' is no bundle name", "."},
        RefusedCase{"AMain1OfTooFewDigits", [](const WorkFolder& w) { setMain1(w, "00f125"); }, "published",
                    "\"game/config.html\": main1 '00f125' is no bundle name (16 hexadecimal digits", "."},
        RefusedCase{"AMain1WithMoreThanDigits", [](const WorkFolder& w) { setMain1(w, "000000000000f125.x"); },
                    "published", "\"game/config.html\": main1 '000000000000f125.x' is no bundle name", "."},
        RefusedCase{"ASecondConfigurationNamingNoBundle",
                    [](const WorkFolder& w) { w.write("game/bonus.html", "screenW = 800\n"); }, "published",
                    "\"game/bonus.html\": it sets no main1, the bundle's name", "."},
        RefusedCase{"AConfigurationBelowTheTop",
                    [](const WorkFolder& w) { w.write("game/art/bonus.html", "main1 = \"000000000000b0b0\"\n"); },
                    "published", "\"game/art/bonus.html\": a configuration belongs at the folder's top", "."},
        RefusedCase{"AConfigurationWhoseExtensionIsNotInLowerCase",
                    [](const WorkFolder& w) { w.write("game/BONUS.HTML", "main1 = \"000000000000b0b0\"\n"); },
                    "published",
                    "\"game/BONUS.HTML\": a configuration is named in lower case, \"BONUS.html\": the terminal "
                    "reads no other name",
                    "."},
        RefusedCase{"AConfigurationNameOxyRunCannotReach",
                    [](const WorkFolder& w) { w.write("game/a..b.html", "main1 = \"000000000000b0b0\"\n"); },
                    "published", "\"game/a..b.html\": 'a..b' is no configuration name oxy.Run can switch to", "."},
        RefusedCase{"ABinaryOverTheDeflateLimit",
                    [](const WorkFolder& w) { w.write("game/data/big.bin", std::string(50000001, 'b')); },
                    "published",
                    "\"game/data/big.bin\": too large for a bundle item: 50000001 bytes, at most 50000000", "."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A write that fails (here a file over the process's file size limit, as a
// full disk fails it) ends the publication with its line, and the previous
// publication stays as it was, nothing left of the new one beside it.
TEST(GameBundlePublication, AFailedWriteLeavesThePreviousPublication) {
    WorkFolder work;
    writeGame(work.path() / "game", "A", 0xFF0000FF, false);
    ASSERT_EQ(publish(work, "game", "published").exitCode, 0);
    const Listing previous = listing(work.path() / "published");
    writeGame(work.path() / "game", "B", 0x00FF00FF, true);
    std::string noise;
    for (uint32_t x = 1; noise.size() < 400000; x = x * 1103515245 + 12345)
        noise += char(x >> 24);
    work.write("game/data/noise.bin", noise);
    // The shell ignores SIGXFSZ for the tool, so that the write fails with
    // EFBIG instead of ending the process; the limit is 200 blocks.
    const ProcessResult r = run(work, {"-c", "trap '' XFSZ; ulimit -f 200; exec \"$0\" --local game published",
                                       programPath("../tools/make_game_bundle").string()},
                                std::chrono::seconds(120), "/bin/sh");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(countLines(r.err, "make_game_bundle: cannot write "), 1) << r.err;
    EXPECT_EQ(countLines(r.err, "File too large"), 1) << r.err;
    EXPECT_EQ(countLines(r.err, "make_game_bundle: nothing published: the output folder published is as it was"), 1)
        << r.err;
    EXPECT_EQ(listing(work.path() / "published"), previous);
    EXPECT_TRUE(besides(work.path(), "published").empty());
}

// A full disk: a small tmpfs of a mount namespace of its own (where the
// system lets the test make one) holds a publication, and a larger one
// fails on it with its line, leaving the first as it was.
TEST(GameBundlePublication, AFullDiskLeavesThePreviousPublication) {
    WorkFolder work;
    writeGame(work.path() / "game", "A", 0xFF0000FF, false);
    writeGame(work.path() / "larger", "B", 0x00FF00FF, true);
    std::string noise;
    for (uint32_t x = 1; noise.size() < 100000; x = x * 1103515245 + 12345)
        noise += char(x >> 24);
    work.write("larger/data/noise.bin", noise);
    fs::create_directories(work.path() / "disk");
    const std::string script =
        "mount -t tmpfs -o size=64k tmpfs disk || exit 77\n"
        "\"$0\" --local game disk/out || exit 78\n"
        "cp -r disk/out before\n"
        "\"$0\" --local larger disk/out 2> full.err; echo $? > full.rc\n"
        "cp -r disk/out after\n"
        "ls -a disk > disk.list\n";
    const ProcessResult r = run(work, {"-m", "/bin/sh", "-c", script, programPath("../tools/make_game_bundle").string()},
                                std::chrono::seconds(120), "/usr/bin/unshare");
    if (r.exitCode != 0 && !work.exists("before"))
        GTEST_SKIP() << "no tmpfs of a mount namespace of its own here: " << r.err;
    EXPECT_EQ(work.read("full.rc"), "1\n") << work.read("full.err");
    EXPECT_EQ(countLines(work.read("full.err"), "No space left on device"), 1) << work.read("full.err");
    EXPECT_EQ(countLines(work.read("full.err"), "nothing published: the output folder disk/out is as it was"), 1)
        << work.read("full.err");
    EXPECT_EQ(listing(work.path() / "after"), listing(work.path() / "before"));
    EXPECT_EQ(work.read("disk.list"), ".\n..\nout\n");
}

// A place the tool may not write in: the line says so and the previous
// publication there stays. As root, whom permissions do not stop, the tool
// runs as the user nobody.
TEST(GameBundlePublication, AnOutputFolderInAFolderTheToolMayNotWriteIsLeftWithTheReason) {
    WorkFolder work;
    writeGame(work.path() / "game", "A", 0xFF0000FF, false);
    ASSERT_EQ(publish(work, "game", "shut/published").exitCode, 0);
    const Listing previous = listing(work.path() / "shut/published");
    writeGame(work.path() / "game", "B", 0x00FF00FF, true);
    fs::permissions(work.path(), fs::perms(0755));
    fs::permissions(work.path() / "shut", fs::perms(0555));
    const std::string tool = programPath("../tools/make_game_bundle").string();
    const ProcessResult r =
        geteuid() == 0 ? run(work, {"--reuid=65534", "--regid=65534", "--clear-groups", tool, "--local", "game", "shut/published"},
                             std::chrono::seconds(120), "/usr/bin/setpriv")
                       : publish(work, "game", "shut/published");
    fs::permissions(work.path() / "shut", fs::perms(0755));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(countLines(r.err, "make_game_bundle: cannot make a staging folder in shut beside 'shut/published': "
                                "Permission denied"),
              1)
        << r.err;
    EXPECT_EQ(countLines(r.err, "make_game_bundle: nothing published: the output folder shut/published is as it was"),
              1)
        << r.err;
    EXPECT_EQ(listing(work.path() / "shut/published"), previous);
}

// The writer that the tests and the demo's bundle use says when a file
// cannot be written, naming it.
TEST(GameBundlePublication, TheWritersHostFileThrowsNamingThePath) {
    WorkFolder work;
    fs::create_symlink("/dev/full", work.path() / "full");
    for (const fs::path& path : {work.path() / "full", work.path() / "missing/file"}) {
        try {
            bundle_writer::writeHostFile(path.string(), std::vector<uint8_t>(100, 1));
            ADD_FAILURE() << path << " written";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("cannot write " + path.string() + ": ", 0), 0) << e.what();
        }
    }
}

// Republished with fewer files, the output holds what a fresh publication
// of the folder holds, and nothing of the one before.
// A republication holds what a fresh one holds, over a publication in place
// with its record and over one of a tool that kept none (taken by the names
// a publication writes).
TEST(GameBundlePublication, ARepublicationHoldsOnlyItsOwnFiles) {
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "with its record" : "without a record");
        WorkFolder work;
        writeGame(work.path() / "game", "A", 0xFF0000FF, true);
        ASSERT_EQ(publish(work, "game", "published").exitCode, 0);
        ASSERT_TRUE(work.exists("published/publication.files"));
        if (!recorded)
            fs::remove(work.path() / "published/publication.files");
        fs::remove_all(work.path() / "game");
        writeGame(work.path() / "game", "B", 0x00FF00FF, false);
        ASSERT_EQ(publish(work, "game", "fresh").exitCode, 0);
        const ProcessResult r = publish(work, "game", "published");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(listing(work.path() / "published"), listing(work.path() / "fresh"));
    }
}

// Republished after an edit of one script, the files whose bytes did not
// change are the files of the publication in place, linked (nothing
// written or flushed for them); the bundle, which holds the scripts, is
// written anew, and so is a file of the publication in place that was
// changed there by hand: the output holds what a fresh publication holds.
TEST(GameBundlePublication, ARepublicationLinksTheFilesThatDidNotChange) {
    WorkFolder work;
    writeGame(work.path() / "game", "A", 0xFF0000FF, true);
    ASSERT_EQ(publish(work, "game", "published").exitCode, 0);
    const auto files = [&] {
        std::map<std::string, ino_t> found;
        for (const auto& entry : fs::directory_iterator(work.path() / "published")) {
            struct stat status {};
            EXPECT_EQ(::stat(entry.path().c_str(), &status), 0);
            found[entry.path().filename().string()] = status.st_ino;
        }
        return found;
    };
    const std::map<std::string, ino_t> before = files();
    // A content file changed in place, its size kept.
    std::string changedByHand;
    for (const auto& [name, file] : before)
        if (name.size() == 18 && work.read("published/" + name).size() > 1) {
            changedByHand = name;
            break;
        }
    ASSERT_FALSE(changedByHand.empty());
    {
        std::fstream file(work.path() / "published" / changedByHand, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(1);
        file.put('\x5a');
    }
    writeGame(work.path() / "game", "B", 0xFF0000FF, true);
    ASSERT_EQ(publish(work, "game", "fresh").exitCode, 0);
    const ProcessResult r = publish(work, "game", "published");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(listing(work.path() / "published"), listing(work.path() / "fresh"));
    const std::map<std::string, ino_t> after = files();
    ASSERT_EQ(after.size(), before.size());
    ASSERT_GE(after.size(), 6u);
    for (const auto& [name, file] : after) {
        const bool written = name == "000000000000b0b0" || name == changedByHand;
        EXPECT_EQ(file != before.at(name), written) << name;
    }
}

// A terminal that downloaded a bundle keeps it under its name for good: a
// changed game under the name of the publication in place is refused,
// saying what to change, and the folder stays as it was; the same game
// again, a new name, or --local (a terminal that reads the folder itself)
// publish. Each item's content file is named from its content too: a
// picture changed under its name, its size kept, goes into another file,
// which a terminal that kept the earlier one fetches; an unchanged one
// keeps its file.
TEST(GameBundlePublication, AChangedGameUnderThePublishedNameIsRefusedWithWhatToChange) {
    WorkFolder work;
    const auto publishFor = [&](const std::vector<std::string>& args) {
        return run(work, args, std::chrono::seconds(120), kGameBundleTool);
    };
    const auto contentFiles = [&] {
        std::set<std::string> found;
        for (const auto& [name, bytes] : listing(work.path() / "published"))
            if (name.ends_with(".1"))
                found.insert(name);
        return found;
    };
    writeGame(work.path() / "game", "A", 0xFF0000FF, true);
    ASSERT_EQ(publishFor({"game", "published"}).exitCode, 0);
    const Listing first = listing(work.path() / "published");
    const std::set<std::string> firstFiles = contentFiles();
    EXPECT_EQ(publishFor({"game", "published"}).exitCode, 0) << "the same game again";

    writeGame(work.path() / "game", "B", 0xFF0000FF, true);
    const ProcessResult refused = publishFor({"game", "published"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.ends_with(
              "make_game_bundle: main1 \"000000000000b0b0\" names the bundle published in place, and this game's "
              "differs from it: a terminal that downloaded that one keeps its copy and never fetches this one. "
              "Give this version a main1 of its own in config.html (and in every configuration beside it), or "
              "publish with --local for a terminal that reads this folder itself\n"
              "make_game_bundle: nothing published: the output folder published is as it was\n"))
        << refused.err;
    EXPECT_EQ(listing(work.path() / "published"), first);

    // A new name; the picture "a" changed (its size kept), "b" not.
    writeGame(work.path() / "game", "B", 0xFF0000FF, true);
    writeText(work.path() / "game/config.html", "main1 = \"000000000000b0b1\"\nbuild = \"\"\n");
    writeText(work.path() / "game/art/a.tga", bundle_writer::tgaSolid(8, 4, 0x00FF00FF));
    const ProcessResult renamed = publishFor({"game", "published"});
    ASSERT_EQ(renamed.exitCode, 0) << renamed.err;
    const std::set<std::string> secondFiles = contentFiles();
    const std::string a = bundle_writer::itemFilePrefix("art/a.tga" + bundle::ResCollectorProp().key());
    const std::string b = bundle_writer::itemFilePrefix("art/b.tga" + bundle::ResCollectorProp().key());
    const auto fileOf = [](const std::set<std::string>& files, const std::string& prefix) {
        for (const std::string& name : files)
            if (name.rfind(prefix, 0) == 0)
                return name;
        return std::string("(none)");
    };
    EXPECT_NE(fileOf(secondFiles, a), fileOf(firstFiles, a)) << "a changed picture keeps its file";
    EXPECT_EQ(fileOf(secondFiles, b), fileOf(firstFiles, b));
    EXPECT_NE(fileOf(secondFiles, b), "(none)");

    writeGame(work.path() / "game", "C", 0xFF0000FF, true);
    writeText(work.path() / "game/config.html", "main1 = \"000000000000b0b1\"\nbuild = \"\"\n");
    const ProcessResult local = publishFor({"--local", "game", "published"});
    EXPECT_EQ(local.exitCode, 0) << local.err;
}

// A message page's publication: its configuration is local_message.html,
// the name the terminal reads from its working folder, and the folder holds
// no config.html that would copy over the terminal's own. It is read in
// place, so a changed page keeps its name; an unknown option is refused.
TEST(GameBundlePublication, AMessagePageIsPublishedUnderTheNameTheTerminalReads) {
    WorkFolder work;
    const auto publishFor = [&](const std::vector<std::string>& args) {
        return run(work, args, std::chrono::seconds(120), kGameBundleTool);
    };
    writeGame(work.path() / "game", "A", 0xFF0000FF, false);
    ASSERT_EQ(publishFor({"game", "published"}).exitCode, 0);
    ASSERT_EQ(listing(work.path() / "published").count("config.html"), 1u);
    writeGame(work.path() / "game", "B", 0xFF0000FF, false);
    const ProcessResult page = publishFor({"--message-page", "game", "published"});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    const Listing published = listing(work.path() / "published");
    EXPECT_EQ(published.count("config.html"), 0u);
    ASSERT_EQ(published.count("local_message.html"), 1u);
    EXPECT_EQ(published.at("local_message.html"), readText(work.path() / "game/config.html"));
    EXPECT_EQ(published.count("000000000000b0b0"), 1u);
    EXPECT_NE(published.at(bundle_writer::kPublicationRecordFile).find("local_message.html"), std::string::npos);

    // The terminal runs it as its configuration local_message.
    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    terminal.write("config.html", "main1 = \"000000000000b0b0\"\nbuild = \"\"\n");
    const ProcessResult shown = run(terminal, {"cfg=\"local_message\""}, std::chrono::seconds(60));
    EXPECT_EQ(countLines(shown.out, "publication B, picture 8.0"), 1) << shown.out << shown.err;

    const ProcessResult unknown = publishFor({"--message", "game", "published"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("usage: "), std::string::npos) << unknown.err;
}

// A picture or font page whose file did not change since the publication in
// place is not processed again: its items are taken from there, and the
// tool says how many. A changed file is processed anew, and so is every
// file when the cache of the publication in place is damaged. Whatever was
// taken, the output holds what a fresh publication of the folder holds.
TEST(GameBundlePublication, AFileThatDidNotChangeIsNotProcessedAgain) {
    WorkFolder work;
    const fs::path game = work.path() / "game";
    writeGame(game, "A", 0xFF0000FF, true);
    writeText(game / "fonts/a.fnt",
              "info face=\"t\" size=16\ncommon lineHeight=20 base=16 scaleW=16 scaleH=16 pages=1\n"
              "page id=0 file=\"a_0.tga\"\nchars count=1\n"
              "char id=65 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=9 page=0\n");
    writeText(game / "fonts/a_0.tga", bundle_writer::tgaSolid(16, 16, 0x808080FF));
    // art/a.tga, art/b.tga, and fonts/a_0.tga as a picture and as the font's page.
    const std::string taken = "make_game_bundle: {} of 4 pictures and font pages taken from the publication in place, "
                              "their files unchanged";
    const auto takenLine = [&](int count) {
        std::string line = taken;
        return line.replace(line.find("{}"), 2, std::to_string(count));
    };
    const auto republish = [&](const std::string& fresh) {
        const ProcessResult r = publish(work, "game", "published");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(publish(work, "game", fresh).exitCode, 0);
        EXPECT_EQ(listing(work.path() / "published"), listing(work.path() / fresh));
        return r.err;
    };
    const std::string first = republish("fresh1");
    EXPECT_EQ(countLines(first, "taken from the publication in place"), 0) << first;
    EXPECT_TRUE(work.exists("published/publication.cache"));

    const std::string unchanged = republish("fresh2");
    EXPECT_EQ(countLines(unchanged, takenLine(4)), 1) << unchanged;
    // The manual shows the line as the tool writes it.
    std::string shown = taken;
    shown.replace(shown.find("{} of 4"), 7, "5 of 6");
    EXPECT_NE(readText(sourceDir() / "docs" / "first_game.md").find("    " + shown + "\n"), std::string::npos) << shown;

    writeText(game / "art/b.tga", bundle_writer::tgaSolid(4, 4, 0x0000FFFF));
    const std::string edited = republish("fresh3");
    EXPECT_EQ(countLines(edited, takenLine(3)), 1) << edited;

    {
        std::fstream file(work.path() / "published/publication.cache", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(60);
        file.put('\x5a');
    }
    const std::string damaged = republish("fresh4");
    EXPECT_EQ(countLines(damaged, "make_game_bundle: \"published/publication.cache\": damaged (its SHA-256 fails): "
                                  "every file is processed anew"),
              1)
        << damaged;
    EXPECT_EQ(countLines(damaged, "taken from the publication in place"), 0) << damaged;
}

// A file of the publication in place that is now something else (a link
// to a device whose reads never end, a regular file larger than the new
// bundle) is read no further than a file of a publication could be: the
// tool ends with a line naming it (or, for its cache, says so and goes on)
// and never runs out of memory over it.
struct PlacedCase {
    const char* name;
    const char* file;          // of the publication in place, replaced
    const char* by;            // "" for a regular file of `mebibytes` (of holes), else a link to this
    int exitCode;
    const char* line;          // after "make_game_bundle: "
    uintmax_t mebibytes = 64;
};

void PrintTo(const PlacedCase& placed, std::ostream* out) { *out << placed.name; }

class GameBundlePublicationReadsThePlacedFilesBounded : public ::testing::TestWithParam<PlacedCase> {};

TEST_P(GameBundlePublicationReadsThePlacedFilesBounded, AndNamesTheFile) {
    WorkFolder work;
    writeGame(work.path() / "game", "A", 0xFF0000FF, false);
    const auto publishHere = [&] { return run(work, {"game", "published"}, std::chrono::seconds(120), kGameBundleTool); };
    ASSERT_EQ(publishHere().exitCode, 0);
    const fs::path placed = work.path() / "published" / GetParam().file;
    ASSERT_TRUE(fs::exists(placed));
    fs::remove(placed);
    if (*GetParam().by)
        fs::create_symlink(GetParam().by, placed);
    else {
        writeText(placed, "");
        fs::resize_file(placed, GetParam().mebibytes << 20);
    }
    const ProcessResult r = publishHere();
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(countLines(r.err, "bad_alloc"), 0) << r.err;
    EXPECT_EQ(countLines(r.err, std::string("make_game_bundle: ") + GetParam().line), 1) << r.err;
    if (GetParam().exitCode != 0)
        EXPECT_EQ(fs::symlink_status(placed).type(), *GetParam().by ? fs::file_type::symlink : fs::file_type::regular)
            << "the publication in place is as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Earlier, GameBundlePublicationReadsThePlacedFilesBounded,
    ::testing::Values(
        PlacedCase{"TheBundleALinkToDevFull", "000000000000b0b0", "/dev/full", 1,
                   "\"published/000000000000b0b0\", the bundle of the publication in place, cannot be read (a "
                   "symbolic link), so it cannot be compared with this game's: move it out of the folder or publish "
                   "into another one"},
        PlacedCase{"TheBundleALinkToDevZero", "000000000000b0b0", "/dev/zero", 1,
                   "\"published/000000000000b0b0\", the bundle of the publication in place, cannot be read (a "
                   "symbolic link)"},
        // Longer than the new bundle: it differs, and is not read.
        PlacedCase{"TheBundleALargerFile", "000000000000b0b0", "", 1,
                   "main1 \"000000000000b0b0\" names the bundle published in place, and this game's differs from it"},
        PlacedCase{"TheRecordALinkToDevFull", "publication.files", "/dev/full", 1,
                   "the record of the publication in place 'published/publication.files' cannot be read (a symbolic "
                   "link): move it out of the folder or publish into another one"},
        PlacedCase{"TheRecordALargerFile", "publication.files", "", 1,
                   "the record of the publication in place 'published/publication.files' is of 67108864 bytes, more "
                   "than a publication writes (at most 16777216)"},
        PlacedCase{"TheCacheALinkToDevFull", "publication.cache", "/dev/full", 0,
                   "\"published/publication.cache\": cannot be read (a symbolic link): every file is processed anew"},
        PlacedCase{"TheCacheALargerFile", "publication.cache", "", 0,
                   "\"published/publication.cache\": of 270532608 bytes, larger than a cache a publication writes: "
                   "every file is processed anew", 258}),
    [](const ::testing::TestParamInfo<PlacedCase>& info) { return std::string(info.param.name); });

// How the earlier publication came to be: by this tool (twice, so that the
// one before it is kept beside), or copied as a plain folder, as the tool
// wrote it before it replaced folders whole.
enum class Earlier { Published, Copied };

class GameBundlePublicationKilled : public ::testing::TestWithParam<Earlier> {};

// The tool kills itself after step 1, 2, ... of publishing B over A (a test
// hook of the tool); after every kill the output folder is A or B, whole and
// byte for byte, and the publication that runs to its end gives B, which
// the terminal then reads whole.
TEST_P(GameBundlePublicationKilled, AtEveryStepTheEarlierOrTheNewPublicationIsWhole) {
    WorkFolder work;
    writeGame(work.path() / "gameA", "A", 0xFF0000FF, true);
    writeGame(work.path() / "gameB", "B", 0x00FF00FF, false);
    ASSERT_EQ(publish(work, "gameA", "refA").exitCode, 0);
    ASSERT_EQ(publish(work, "gameB", "refB").exitCode, 0);
    const Listing a = listing(work.path() / "refA");
    const Listing b = listing(work.path() / "refB");
    ASSERT_NE(a, b);
    int foundA = 0;
    int foundB = 0;
    bool finished = false;
    for (int step = 1; step <= 40 && !finished; ++step) {
        fs::remove_all(work.path() / "out");
        for (const std::string& name : besides(work.path(), "out"))
            fs::remove_all(work.path() / name);
        if (GetParam() == Earlier::Published) {
            ASSERT_EQ(publish(work, "gameA", "out").exitCode, 0);
            ASSERT_EQ(publish(work, "gameA", "out").exitCode, 0);
        } else {
            fs::copy(work.path() / "refA", work.path() / "out", fs::copy_options::recursive);
        }
        const ProcessResult r = publish(work, "gameB", "out", {{"VEK_PUBLICATION_KILL_AFTER", std::to_string(step)}});
        const Listing found = listing(work.path() / "out");
        if (r.signal == SIGKILL) {
            EXPECT_TRUE(found == a || found == b) << "killed after step " << step;
            (found == a ? foundA : foundB) += 1;
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(found, b) << "after step " << step;
            finished = true;
        }
    }
    EXPECT_TRUE(finished);
    // Killed while the new files were written, and after they were put in place.
    EXPECT_GE(foundA, 4);
    EXPECT_GE(foundB, 1);

    WorkFolder terminal;
    terminal.copyFrom(work.path() / "out");
    const ProcessResult r = run(terminal, {}, std::chrono::seconds(120));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
    EXPECT_EQ(countLines(r.out, "publication B, picture 8.0"), 1) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Earlier, GameBundlePublicationKilled, ::testing::Values(Earlier::Published, Earlier::Copied),
                         [](const ::testing::TestParamInfo<Earlier>& info) {
                             return std::string(info.param == Earlier::Published ? "Published" : "Copied");
                         });

// The manual's switch: a configuration beside config.html, published with
// it; the game switches to it with data and back with a prize.
TEST(GameBundlePublication, TheManualsSwitchToASecondConfigurationAndBackRuns) {
    WorkFolder work;
    const fs::path game = work.path() / "game";
    writeText(game / "config.html", test_support::manualBlock("first_game.md", "first_game/config.html"));
    writeText(game / "bonus.html", test_support::manualBlock("first_game.md", "switch/bonus.html"));
    writeText(game / "system/init.lua", "oxy.setClearColor(0x000000FF)\n");
    writeText(game / "system/main.lua", test_support::manualBlock("first_game.md", "switch/system/main.lua"));
    const ProcessResult published = publish(work, "game", "published");
    ASSERT_EQ(published.exitCode, 0) << published.err;
    EXPECT_TRUE(work.exists("published/bonus.html"));

    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    Child child(terminal, {});
    const bool back = child.waitForOutput("base game: back with a prize of 20", std::chrono::seconds(120));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    EXPECT_TRUE(back) << r.out << r.err;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
    EXPECT_EQ(countLines(r.out, "bonus round for a win of 10"), 1) << r.out;
}

// A second configuration may name a bundle of its own, published from its
// own game folder: the publication says so, and the switch runs that
// bundle's world, its files served beside the first game's.
TEST(GameBundlePublication, ASecondConfigurationOfItsOwnBundleSwitchesToIt) {
    WorkFolder work;
    const std::pair<const char*, const char*> files[] = {
        {"game/config.html", "main1 = \"000000000000b0b0\"\nbuild = \"\"\n"},
        {"game/bonus.html", "main1 = \"000000000000b0b1\"\nbuild = \"\"\n"},
        {"game/system/init.lua", "\n"},
        {"game/system/main.lua", "return function() oxy.log('base game') oxy.Run('bonus')({ win = 10 }) end\n"},
        {"bonus/config.html", "main1 = \"000000000000b0b1\"\nbuild = \"\"\n"},
        {"bonus/system/init.lua", "\n"},
        {"bonus/system/main.lua",
         "return function()\n"
         "    local data = oxy.utils.serialFromStr(oxy.getParameter('scriptPar'))\n"
         "    oxy.log('bonus bundle of ', oxy.getParameter('current_config'), ' for a win of ', data.win)\n"
         "    oxy.Run('_exit')()\n"
         "end\n"},
    };
    for (const auto& [path, text] : files)
        writeText(work.path() / path, text);
    const ProcessResult game = publish(work, "game", "published");
    ASSERT_EQ(game.exitCode, 0) << game.err;
    EXPECT_EQ(countLines(game.err, "/bonus.html\" names the bundle 000000000000b0b1, not this folder's "
                                   "(000000000000b0b0): publish that bundle from its own game folder"),
              1)
        << game.err;
    const ProcessResult bonus = publish(work, "bonus", "bonus_published");
    ASSERT_EQ(bonus.exitCode, 0) << bonus.err;

    WorkFolder terminal;
    terminal.copyFrom(work.path() / "published");
    fs::copy_file(work.path() / "bonus_published/000000000000b0b1", terminal.path() / "000000000000b0b1");
    const ProcessResult r = run(terminal, {}, std::chrono::seconds(60));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "base game"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "bonus bundle of bonus for a win of 10"), 1) << r.out;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
}

}  // namespace game_bundle_publication_test
