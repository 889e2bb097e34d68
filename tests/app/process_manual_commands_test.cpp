// The commands of the manual's first-game page (every line of its "sh"
// blocks) and of the README's paragraph for newcomers, run as a reader types
// them: by bash, at the top of the checkout, with a home folder of their own.
// scripts/run is handed this build as it is (QUVA_BUILD: nothing installed
// or built), whose terminal is the probe build, which books a touch of the
// stage, reads the frame back and stops itself. So a command that the
// shell or scripts/run refuses, a game folder outside the checkout that does
// not publish or run, or a game that does not show its credit, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// The lines of every "sh" block of a page, comments and blank lines left out.
std::vector<std::string> shellBlocks(const std::string& page) {
    std::vector<std::string> commands;
    bool inside = false;
    for (const std::string& line : lines(page)) {
        if (!inside && line == "```sh") {
            inside = true;
        } else if (inside && line.rfind("```", 0) == 0) {
            inside = false;
        } else if (inside) {
            const std::string command = line.substr(0, line.find(" #"));
            if (command.find_first_not_of(' ') != std::string::npos)
                commands.push_back(command);
        }
    }
    return commands;
}

// The commands in code spans of the README's paragraph for newcomers.
std::vector<std::string> newcomerCommands(const std::string& readme) {
    const size_t start = readme.find("**New here?**");
    const std::string paragraph = readme.substr(start, readme.find("\n\n", start) - start);
    std::vector<std::string> commands;
    const std::regex span("`(scripts/[^`]*)`");
    for (std::sregex_iterator at(paragraph.begin(), paragraph.end(), span), end; at != end; ++at)
        commands.push_back((*at)[1]);
    return commands;
}

// A build folder laid out as scripts/run expects one: the probe build as the
// terminal, this build's publishing tool, and a copy of its published
// examples (a run writes into the folder it runs in).
void layOutBuild(const fs::path& build) {
    const fs::path real = programPath().parent_path().parent_path();
    fs::create_directories(build / "app");
    fs::create_directories(build / "tools");
    fs::create_symlink(programPath("quva_probe"), build / "app" / "quva");
    fs::create_symlink(real / "tools" / "make_game_bundle", build / "tools" / "make_game_bundle");
    fs::copy(real / "examples", build / "examples", fs::copy_options::recursive);
}

// Runs one command line as the reader would, to its end.
ProcessResult typed(const WorkFolder& home, const std::string& command, int index) {
    const std::string quotedTop = "'" + sourceDir().string() + "'";
    Child child(home, {"-euo", "pipefail", "-c", "cd " + quotedTop + "\n" + command}, "/bin/bash",
                {{"QUVA_BUILD", (home.path() / "build").string()},
                 {"SDL_VIDEODRIVER", "offscreen"},
                 {"QUVA_PROBE", "readback"},
                 {"QUVA_PROBE_CLICK", "500,300"},
                 {"QUVA_PROBE_CLICK_FRAME", "120"},
                 {"QUVA_PROBE_FRAME", "200"},
                 {"QUVA_PROBE_POINTS", "30,26"},
                 {"QUVA_PROBE_STOP_FRAME", "210"}},
                "command" + std::to_string(index));
    return child.wait(std::chrono::seconds(180));
}

TEST(ProcessManualCommands, EveryCommandOfTheFirstGamePageAndTheReadmeRunsAsTyped) {
    std::vector<std::string> commands = newcomerCommands(readText(sourceDir() / "README.md"));
    ASSERT_EQ(commands, (std::vector<std::string>{"scripts/run first_game", "scripts/run ~/my_game"}));
    const std::vector<std::string> page = shellBlocks(readText(sourceDir() / "docs" / "first_game.md"));
    ASSERT_GE(page.size(), 4u);
    commands.insert(commands.end(), page.begin(), page.end());

    WorkFolder home;
    layOutBuild(home.path() / "build");
    // The README's own game folder is the one the page makes; it comes first.
    std::stable_partition(commands.begin(), commands.end(),
                          [](const std::string& c) { return c.rfind("cp ", 0) == 0; });
    int index = 0;
    int credit = 0;
    const fs::path image = home.path() / "xdg" / "D11D59FE" / "EEFBF3BC3CC0" / "saves" / "accounting.img";
    for (const std::string& command : commands) {
        // The page's way to start the memory from 0, after runs that booked.
        const bool resets = command.find("accounting.img") != std::string::npos;
        if (resets) {
            ASSERT_TRUE(fs::exists(image)) << command;
            ASSERT_EQ(memoryWitnesses(home).size(), 1u) << command;
        }
        const ProcessResult r = typed(home, command, index++);
        ASSERT_FALSE(r.timedOut) << command << "\n" << r.out << r.err;
        EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.out << r.err;
        EXPECT_FALSE(hasErrorLine(r.out)) << command << "\n" << r.out;
        // A setting the shell mangled ("build=debug" unquoted is Lua's debug
        // table) is only a warning to the terminal, and a failure here. A
        // loaded machine's disk may be named slow: that is the machine's.
        EXPECT_EQ(countLines(r.out, "warning:") - countLines(r.out, "warning: slow disk:"), 0)
            << command << "\n" << r.out;
        // It removes the image and its witness: the next run books into a
        // new memory, refusing nothing.
        if (resets) {
            EXPECT_FALSE(fs::exists(image)) << command;
            EXPECT_TRUE(memoryWitnesses(home).empty()) << command;
            credit = 0;
            continue;
        }
        if (command.rfind("scripts/run ", 0) != 0)
            continue;
        // Every run is the first game, in the checkout or outside it, and
        // every game of the user books into one accounting memory.
        credit += 10;
        EXPECT_EQ(countLines(r.out, "first game: credit " + std::to_string(credit)), 1) << command << "\n" << r.out;
        EXPECT_EQ(pixelAt(r.out, "30,26"), (std::vector<int>{255, 255, 255})) << command << "\n" << r.out;
    }
    // The folder outside the checkout was published where the page says.
    EXPECT_TRUE(fs::exists(home.path() / "build" / "games" / "my_game" / "config.html"));
    EXPECT_TRUE(fs::exists(home.path() / "my_game" / "system" / "main.lua"));
}

}  // namespace
