// What the publishing tool (make_game_bundle) takes from a game folder as
// it walks it: only the folder's own regular files and folders. Every
// symbolic link is refused under its own path and never followed, named
// pipes, devices, sockets and what cannot be read are refused without being
// opened, a script is held to the bundle's 16-bit text length, names are
// quoted in every line, and a name the terminal would read otherwise is
// refused. Each refusal is a line of its own before the summary, and
// nothing is written; what the limits still take loads whole in the terminal.
// Entries whose names begin with a dot (a version control's folder, an
// editor's files) are left out unexamined and named in one line, and a
// folder without the scripts the terminal runs in every game is refused.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <cstring>
#include <functional>

#include "tests/app/process_runner.h"
#include "tests/app/published_game.h"
#include "tools/bundle_writer/bundle_content.h"

namespace {

using namespace process_test;

const std::string kLink =
    ": a symbolic link, which the bundle does not take (put the file or folder itself in the game folder)";
const std::string kNotAKind =
    ": not a kind of file the bundle holds (.atlas, .bin, .fnt, .json, .lua, .ogg, .png, .skel, .tga, .vek, .xml)";
const std::string kInitMissing =
    ": missing, and required: the terminal runs it first whenever it builds the game's world (an empty file will do)";
const std::string kMainMissing =
    ": missing, and required: the terminal runs it to start the game: it returns the game's function";

// A bitmap font of one page, named in the description as `page`.
std::string fontNamingPage(const std::string& page) {
    return "info face=\"t\" size=16\ncommon lineHeight=20 base=16 scaleW=16 scaleH=16 pages=1\npage id=0 file=\"" +
           page + "\"\nchars count=1\nchar id=65 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=9 page=0\n";
}

// A script of exactly `size` bytes: a string module.
std::string scriptOf(size_t size) {
    const std::string head = "return \"", tail = "\"\n";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

void makeLink(const fs::path& target, const fs::path& at) {
    fs::create_directories(at.parent_path());
    fs::create_symlink(target, at);
}

// What a case needs beyond a folder the tool's user can make.
enum class Needs {
    nothing,
    deviceNode,  // game/device.bin, made with mknod, which needs the right to make devices
    unreadable,  // permissions the tool's user is held to
};

struct FolderCase {
    const char* name;
    // Adds to the work folder's "game", a folder that publishes without it.
    std::function<void(const fs::path& work)> make;
    // Every refusal's line of the error output before the summary, without
    // the tool's name; none when the folder is published.
    std::vector<std::string> lines;
    Needs needs = Needs::nothing;
    // The files the summary counts, when fewer than the lines.
    size_t files = 0;
    // The entries left out for their dots, which a line before the others
    // counts whether the folder is published or not, and what it names.
    size_t hidden = 0;
    std::string hiddenNamed;
};

// The line that counts the entries left out of the folder "game".
std::string hiddenLine(size_t count, const std::string& named) {
    return "make_game_bundle: \"game\": left out " + std::to_string(count) + (count == 1 ? " entry" : " entries") +
           " whose name begins with a dot: " + named;
}

// The four entries of a folder kept under version control, as the line
// names them: the first three, in order, and the count of the rest.
const std::string kVersionControlNamed = "\".git\", \".gitignore\", \"system/.main.lua.swp\" and 1 more";

// A folder as a version control and an editor leave it: a ".git" of many
// files of no kind the bundle holds, one of them a link out of the folder
// and one a named pipe, ".gitignore", and an editor's swap and backup files
// (one beside a script, one a script that does not compile).
void keepUnderVersionControl(const fs::path& game) {
    for (int i = 0; i < 52; ++i)
        writeText(game / ".git/objects" / ("object" + std::to_string(i)), "x");
    writeText(game / ".git/HEAD", "ref: refs/heads/main\n");
    makeLink("/etc/passwd", game / ".git/hooks/link");
    ASSERT_EQ(mkfifo((game / ".git/pipe").c_str(), 0600), 0);
    writeText(game / ".gitignore", "*.tmp\n");
    writeText(game / "system/.main.lua.swp", "\x01\x02");
    writeText(game / "system/.old.lua", "return function(\n");
}

bool runsAsRoot() { return geteuid() == 0; }

// Root reads what permissions forbid: the tool then runs without the
// capabilities that let it, so that it is held to the permission bits.
const char* const kWithoutOverride = "/usr/bin/setpriv";

ProcessResult publishAs(const WorkFolder& work, Needs needs) {
    const std::vector<std::string> args = {"game", "published"};
    if (needs != Needs::unreadable || !runsAsRoot())
        return run(work, args, std::chrono::seconds(60), kGameBundleTool);
    const std::string tool = programPath(kGameBundleTool).string();
    return run(work, {"--bounding-set=-dac_override,-dac_read_search", tool, args[0], args[1]},
               std::chrono::seconds(60), kWithoutOverride);
}

class GameBundleFolder : public ::testing::TestWithParam<FolderCase> {
protected:
    void TearDown() override {
        // The unreadable cases' entries, readable again for the folder's removal.
        std::error_code ignored;
        fs::permissions(work.path() / "game/locked", fs::perms::owner_all, ignored);
        fs::permissions(work.path() / "game/locked.bin", fs::perms::owner_read | fs::perms::owner_write, ignored);
    }
    WorkFolder work;
};

TEST_P(GameBundleFolder, EachEntryTheBundleCannotTakeIsALineOfItsOwnAndNothingIsWritten) {
    const FolderCase& c = GetParam();
    writeText(work.path() / "game/config.html", "main1 = \"000000000000b0b0\"\n");
    writeText(work.path() / "game/system/init.lua", "\n");
    writeText(work.path() / "game/system/main.lua", "return function() end\n");
    c.make(work.path());
    if (c.needs == Needs::deviceNode && !fs::exists(fs::symlink_status(work.path() / "game/device.bin")))
        GTEST_SKIP() << "a device is made with mknod, which needs the right to make devices; the link to "
                        "/dev/zero is the same refusal without it";
    if (c.needs == Needs::unreadable && runsAsRoot() && !fs::exists(kWithoutOverride))
        GTEST_SKIP() << "as root permissions hold only without the capabilities that override them, which "
                     << kWithoutOverride << " drops, and it is missing";

    const ProcessResult r = publishAs(work, c.needs);
    ASSERT_FALSE(r.timedOut) << "the tool waits on an entry it should not open";
    std::vector<std::string> expected;
    if (c.hidden)
        expected.push_back(hiddenLine(c.hidden, c.hiddenNamed));
    for (const std::string& line : c.lines)
        expected.push_back("make_game_bundle: " + line);
    if (c.lines.empty()) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(lines(r.err), expected) << r.err;
        EXPECT_TRUE(work.exists("published/config.html"));
        return;
    }
    expected.push_back("make_game_bundle: nothing published: " + std::to_string(c.files ? c.files : c.lines.size()) +
                       " file(s) cannot go into the bundle");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Line for line: no name splits a line or adds one.
    EXPECT_EQ(lines(r.err), expected) << r.err;
    EXPECT_FALSE(work.exists("published"));
}

void makeSocket(const fs::path& at) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(at.string().size(), sizeof address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    std::strcpy(address.sun_path, at.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, GameBundleFolder,
    ::testing::Values(
        FolderCase{"ALinkToAFileOutside",
                   [](const fs::path& work) {
                       writeText(work / "outside/secret.bin", "secret");
                       makeLink("../../outside/secret.bin", work / "game/art/secret.bin");
                   },
                   {"\"game/art/secret.bin\"" + kLink}},
        FolderCase{"ALinkToASystemFileNamedAsABinaryFile",
                   [](const fs::path& work) { makeLink("/etc/passwd", work / "game/x.bin"); },
                   {"\"game/x.bin\"" + kLink}},
        FolderCase{"ALinkToAFolder",
                   [](const fs::path& work) {
                       writeText(work / "outside/more.bin", "more");
                       makeLink("../outside", work / "game/more");
                   },
                   {"\"game/more\"" + kLink}},
        FolderCase{"ALinkWithinTheFolder",
                   [](const fs::path& work) {
                       writeText(work / "game/data/table.bin", "table");
                       makeLink("table.bin", work / "game/data/copy.bin");
                   },
                   {"\"game/data/copy.bin\"" + kLink}},
        FolderCase{"ALinkedMainScript",
                   [](const fs::path& work) {
                       writeText(work / "main.lua", "return function() end\n");
                       fs::remove(work / "game/system/main.lua");
                       makeLink("../../main.lua", work / "game/system/main.lua");
                   },
                   {"\"game/system/main.lua\"" + kLink, "\"game/system/main.lua\"" + kMainMissing}, Needs::nothing, 1},
        FolderCase{"NoInitScript", [](const fs::path& work) { fs::remove(work / "game/system/init.lua"); },
                   {"\"game/system/init.lua\"" + kInitMissing}},
        FolderCase{"NoScriptAtAll", [](const fs::path& work) { fs::remove_all(work / "game/system"); },
                   {"\"game/system/init.lua\"" + kInitMissing, "\"game/system/main.lua\"" + kMainMissing}},
        FolderCase{"TheScriptsInAnotherFolder",
                   [](const fs::path& work) { fs::rename(work / "game/system", work / "game/System"); },
                   {"\"game/system/init.lua\"" + kInitMissing, "\"game/system/main.lua\"" + kMainMissing}},
        FolderCase{"TheInitScriptOnlyInAFolderLeftOut",
                   [](const fs::path& work) {
                       fs::create_directories(work / "game/.system");
                       fs::rename(work / "game/system/init.lua", work / "game/.system/init.lua");
                   },
                   {"\"game/system/init.lua\"" + kInitMissing}, Needs::nothing, 0, 1, "\".system\""},
        FolderCase{"AFolderUnderVersionControl", [](const fs::path& work) { keepUnderVersionControl(work / "game"); },
                   {}, Needs::nothing, 0, 4, kVersionControlNamed},
        FolderCase{"AFolderUnderVersionControlWithAFileOfNoKind",
                   [](const fs::path& work) {
                       keepUnderVersionControl(work / "game");
                       writeText(work / "game/notes.txt", "to do");
                   },
                   {"\"game/notes.txt\"" + kNotAKind}, Needs::nothing, 0, 4, kVersionControlNamed},
        FolderCase{"AWholeGameInAFolderLeftOut",
                   [](const fs::path& work) {
                       fs::create_directories(work / "game/.backup");
                       fs::copy(work / "game/system", work / "game/.backup/system");
                       writeText(work / "game/.backup/art/ship.png", "not a picture");
                   },
                   {}, Needs::nothing, 0, 1, "\".backup\""},
        FolderCase{"AScriptLeftOutDeepInTheFolder",
                   [](const fs::path& work) { writeText(work / "game/src/.bonus.lua", "return {}\n"); }, {},
                   Needs::nothing, 0, 1, "\"src/.bonus.lua\""},
        FolderCase{"ThreeEntriesLeftOutAllNamed",
                   [](const fs::path& work) {
                       writeText(work / "game/art/.z.png", "");
                       writeText(work / "game/.b", "");
                       writeText(work / "game/.a", "");
                   },
                   {}, Needs::nothing, 0, 3, "\".a\", \".b\" and \"art/.z.png\""},
        FolderCase{"ALinkedConfiguration",
                   [](const fs::path& work) {
                       fs::rename(work / "game/config.html", work / "config.html");
                       makeLink("../config.html", work / "game/config.html");
                   },
                   {"\"game/config.html\"" + kLink, "\"game/config.html\": missing: the folder has no configuration"},
                   Needs::nothing, 1},
        FolderCase{"ALinkToADevice", [](const fs::path& work) { makeLink("/dev/zero", work / "game/zero.bin"); },
                   {"\"game/zero.bin\"" + kLink}},
        FolderCase{"LinkLoops",
                   [](const fs::path& work) {
                       makeLink("loop.bin", work / "game/loop.bin");
                       makeLink(".", work / "game/art/up");
                   },
                   {"\"game/art/up\"" + kLink, "\"game/loop.bin\"" + kLink}},
        FolderCase{"AGameFolderGivenByALink",
                   [](const fs::path& work) {
                       fs::rename(work / "game", work / "real");
                       makeLink("real", work / "game");
                   },
                   {}},
        FolderCase{"ANamedPipe",
                   [](const fs::path& work) {
                       fs::create_directories(work / "game/data");
                       ASSERT_EQ(mkfifo((work / "game/data/pipe.bin").c_str(), 0600), 0);
                   },
                   {"\"game/data/pipe.bin\": a named pipe, not a file"}},
        FolderCase{"ACharacterDevice",
                   [](const fs::path& work) {
                       mknod((work / "game/device.bin").c_str(), S_IFCHR | 0600, makedev(1, 5));  // /dev/zero
                   },
                   {"\"game/device.bin\": a character device, not a file"}, Needs::deviceNode},
        FolderCase{"ABlockDevice",
                   [](const fs::path& work) {
                       mknod((work / "game/device.bin").c_str(), S_IFBLK | 0600, makedev(7, 0));  // a loop device
                   },
                   {"\"game/device.bin\": a block device, not a file"}, Needs::deviceNode},
        FolderCase{"ASocket", [](const fs::path& work) { makeSocket(work / "game/s.bin"); },
                   {"\"game/s.bin\": a socket, not a file"}},
        FolderCase{"AFolderThatCannotBeRead",
                   [](const fs::path& work) {
                       writeText(work / "game/locked/inside.bin", "x");
                       fs::permissions(work / "game/locked", fs::perms::none);
                   },
                   {"\"game/locked\": a folder that cannot be read: Permission denied"}, Needs::unreadable},
        FolderCase{"AFileThatCannotBeRead",
                   [](const fs::path& work) {
                       writeText(work / "game/locked.bin", "x");
                       fs::permissions(work / "game/locked.bin", fs::perms::none);
                   },
                   {"\"game/locked.bin\": a file that cannot be read: Permission denied"}, Needs::unreadable},
        FolderCase{"AScriptLongerThanTheBundleHolds",
                   [](const fs::path& work) {
                       writeText(work / "game/system/notes.lua", std::string(65536, '-'));
                   },
                   {"\"game/system/notes.lua\": a script of 65536 bytes, longer than the 65535 bytes a script of the "
                    "bundle can hold: split it into modules that require one another"}},
        // Modules cannot help a string constant too long by itself: the line
        // says where it is and how to cut it.
        FolderCase{"AScriptWithAStringConstantLongerThanTheBundleHolds",
                   [](const fs::path& work) {
                       writeText(work / "game/system/notes.lua",
                                 "-- the rules' text, \"quoted\" [[here]]\nreturn [==[" + std::string(65600, 'r') + "]==]\n");
                   },
                   {"\"game/system/notes.lua\": a script of 65654 bytes, longer than the 65535 bytes a script of the "
                    "bundle can hold: split it into modules that require one another; its string constant at line 2 "
                    "alone is 65608 bytes: cut it into pieces that modules of their own return, and join them where "
                    "it is used (require(\"part1\") .. require(\"part2\"))"}},
        FolderCase{"AScriptOfTheLongestLength",
                   [](const fs::path& work) { writeText(work / "game/system/notes.lua", scriptOf(65535)); }, {}},
        FolderCase{"ANameWithANewlineThatImitatesTheSummary",
                   [](const fs::path& work) {
                       writeText(work / "game/x\nmake_game_bundle: nothing published: 0 file(s) cannot go into the "
                                        "bundle",
                                 "");
                   },
                   {"\"game/x\\nmake_game_bundle: nothing published: 0 file(s) cannot go into the bundle\"" +
                    kNotAKind}},
        FolderCase{"ANameWithQuotesAndAControlCharacter",
                   [](const fs::path& work) { writeText(work / "game/say \"hi\"\x1b.txt", ""); },
                   {"\"game/say \\\"hi\\\"\\033.txt\"" + kNotAKind}},
        FolderCase{"ANameWithABackslash",
                   [](const fs::path& work) { writeText(work / "game/art\\ship.bin", "x"); },
                   {"\"game/art\\\\ship.bin\": a name with \"\\\", which the terminal reads as a folder separator"}},
        FolderCase{"AFolderNameWithABackslash",
                   [](const fs::path& work) { writeText(work / "game/art\\more/ship.bin", "x"); },
                   {"\"game/art\\\\more\": a name with \"\\\", which the terminal reads as a folder separator"}},
        FolderCase{"AFontPageNamedWithTwoDotsAtTheTop",
                   [](const fs::path& work) {
                       writeText(work / "game/title.fnt", fontNamingPage("..letters.png"));
                       writeText(work / "game/..letters.png", bundle_writer::tgaSolid(16, 16, 0xFFFFFFFF));
                   },
                   {"\"game/title.fnt\": \"..letters.png\" names \"..letters.png\", which is left out of the "
                    "publication: its name begins with a dot"},
                   Needs::nothing, 0, 1, "\"..letters.png\""},
        FolderCase{"AFontPageInAFolderLeftOut",
                   [](const fs::path& work) {
                       writeText(work / "game/fonts/title.fnt", fontNamingPage("../.pages/letters.png"));
                       writeText(work / "game/.pages/letters.png", bundle_writer::tgaSolid(16, 16, 0xFFFFFFFF));
                   },
                   {"\"game/fonts/title.fnt\": \"../.pages/letters.png\" names \".pages/letters.png\", which is left "
                    "out of the publication: its name begins with a dot"},
                   Needs::nothing, 0, 1, "\".pages\""},
        FolderCase{"AnAbsoluteFontPage",
                   [](const fs::path& work) {
                       writeText(work / "game/fonts/title.fnt", fontNamingPage("/etc/passwd"));
                   },
                   {"\"game/fonts/title.fnt\": \"/etc/passwd\" is an absolute path: files are named by their paths "
                    "within the game folder"}},
        FolderCase{"AFontOfMorePagesThanTheBundleCounts",
                   [](const fs::path& work) {
                       std::string text = "info size=16\ncommon lineHeight=20 base=16 scaleW=16 scaleH=16 "
                                          "pages=65536\n";
                       for (int page = 0; page < 65536; ++page)
                           text += "page id=" + std::to_string(page) + " file=\"a.tga\"\n";
                       writeText(work / "game/a.fnt", text + "chars count=1\nchar id=65 width=8 xadvance=9 page=0\n");
                       writeText(work / "game/a.tga", bundle_writer::tgaSolid(16, 16, 0xFFFFFFFF));
                   },
                   {"\"game/a.fnt\": a list of 65536 entries, more than the bundle's 16-bit count holds (65535)"}},
        FolderCase{"AnAbsoluteSpineAtlasPage",
                   [](const fs::path& work) {
                       writeText(work / "game/anim/ribbon.atlas",
                                 "\n/etc/passwd\nsize: 4,4\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n");
                   },
                   {"\"game/anim/ribbon.atlas\": \"/etc/passwd\" is an absolute path: files are named by their paths "
                    "within the game folder"}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// A script of the longest length the bundle holds and a font whose page
// is named from another folder with "..", as the terminal loads them.
TEST(GameBundleFolderLimits, WhatTheLimitsTakeLoadsWholeInTheTerminal) {
    WorkFolder work;
    writeText(work.path() / "game/config.html", "main1 = \"000000000000b0b0\"\nbuild = \"\"\n");
    writeText(work.path() / "game/system/init.lua", "oxy.setClearColor(0x000000FF)\n");
    writeText(work.path() / "game/system/notes.lua", scriptOf(65535));
    writeText(work.path() / "game/fonts/title.fnt", fontNamingPage("../pages/letters.png"));
    writeText(work.path() / "game/pages/letters.png", bundle_writer::tgaSolid(16, 16, 0xFFFFFFFF));
    writeText(work.path() / "game/system/main.lua", R"(return function()
    local notes = require("/system/notes")
    local title = oxy.ResFontBM("/fonts/title.fnt")
    oxy.loader.start()
    local done = false
    oxy.getAppEvents():addOnUpdate(function()
        if done or not oxy.loader.getProgress().loaderReady then return end
        done = true
        local text = oxy.TextField():setFont(title)
        text:setText("AA")
        oxy.log("notes ", #notes, ", title text ", text:getTextRect():getW())
        oxy.Run("_exit")()
    end)
end
)");
    const PublishedRun outcome = publishAndRun(work);
    ASSERT_EQ(outcome.published.exitCode, 0) << outcome.published.err;
    const ProcessResult& r = outcome.terminal;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(hasErrorLine(r.out)) << r.out;
    // The script's string whole (its length less "return", the quotes and
    // the line's end) and two "A"s of 9.
    EXPECT_EQ(countLines(r.out, "notes 65525, title text 18.0"), 1) << r.out;
}

}  // namespace
