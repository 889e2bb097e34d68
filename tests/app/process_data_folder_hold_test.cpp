// Two installations of one user share the one data folder: the second
// process, of another program folder, is not refused by the single-instance
// lock, so it is refused the folder's accounting memory and the files kept
// beside it. It starts and runs (a top screen's process books nothing), is
// told every booking and save refused, and says why, naming the process
// that keeps the folder; what the first was told is booked is what the next
// start finds.
#include <gtest/gtest.h>

#include "tests/app/page_quotes.h"
#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// The role each run plays is in the file "role" when it starts.
const char* const kRolesScript =
    "local role = io.open('role'):read('a')\n"
    "if role == 'first' then\n"
    "  local told = 0\n"
    "  io.open('first-ready', 'w'):close()\n"
    "  local start = os.time()\n"
    "  while not io.open('go') and os.time() - start < 60 do\n"
    "    if sram.incCredit(1, sram.CreditFrom.key) then told = told + 1 end\n"
    "    oxy.sleep(10)\n"
    "  end\n"
    "  if sram.incCredit(1, sram.CreditFrom.key) then told = told + 1 end\n"
    "  oxy.log('first told ', told)\n"
    "elseif role == 'second' then\n"
    "  local told = 0\n"
    "  for i = 1, 20 do\n"
    "    if sram.incCredit(1, sram.CreditFrom.key) then told = told + 1 end\n"
    "  end\n"
    "  local image = oxy.flat_memory.Storage('shared.img')\n"
    "  image:create('uint32')\n"
    "  local loaded = image:load()\n"
    "  local saved = image:save()\n"
    "  oxy.log('second told ', told, ' loaded=', tostring(sram.loaded()), ' error=', tostring(sram.getErrorState()),"
    "          ' image load=', tostring(loaded), ' image save=', tostring(saved))\n"
    "else\n"
    "  oxy.log('next start: credit=', sram.getCredit(), ' loaded=', tostring(sram.loaded()))\n"
    "end\n"
    "oxy.Run('_exit')()";

TEST(ProcessDataFolderHold, ASecondInstallationOfTheUserIsRefusedTheMemoryAndNamed) {
    WorkFolder folder;
    writeScriptTree(folder, kRolesScript);
    const fs::path first = installProgram(folder, "first-installation");
    const fs::path second = installProgram(folder, "second-installation");

    folder.write("role", "first");
    Child firstRun(folder, {}, first.string(), {}, "first");
    ASSERT_TRUE(waitForFile(folder.path() / "first-ready")) << folder.read("first.out") << folder.read("first.err");

    folder.write("role", "second");
    Child secondRun(folder, {}, second.string(), {}, "second");
    const ProcessResult refused = secondRun.wait();
    EXPECT_EQ(refused.exitCode, 0) << refused.out << refused.err;
    EXPECT_EQ(countLines(refused.out, "second told 0 loaded=false error=1 image load=false image save=false"), 1)
        << refused.out;
    // Named, in the words of the page, with the process that keeps the folder.
    const std::string quote = pageQuote("operator.md", "removes none of the folder's temporary files.", "the data folder ... is kept by");
    int named = 0;
    for (const std::string& line : lines(refused.out))
        named += lineMatchesQuote(line, quote) && line.find(first.string()) != std::string::npos ? 1 : 0;
    EXPECT_EQ(named, 1) << quote << "\n" << refused.out;
    EXPECT_FALSE(folder.exists("xdg/D11D59FE/EEFBF3BC3CC0/shared.img")) << "the second process wrote an image";

    folder.write("go", "");
    const ProcessResult ended = firstRun.wait();
    EXPECT_EQ(ended.exitCode, 0) << ended.out << ended.err;
    int told = -1;
    for (const std::string& line : lines(ended.out))
        if (const size_t at = line.find("first told "); at != std::string::npos)
            told = std::stoi(line.substr(at + 11));
    ASSERT_GT(told, 0) << ended.out;

    folder.write("role", "count");
    const ProcessResult next = run(folder, {}, std::chrono::seconds(60), second.string());
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    EXPECT_EQ(countLines(next.out, "next start: credit=" + std::to_string(told) + " loaded=true"), 1)
        << "told " << told << "\n" << next.out;
}

}  // namespace
