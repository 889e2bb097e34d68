// An error a script caught is the script's alone: a callback that raised
// inside a script's call (a tween's complete()) hands its error to that call
// and to nothing else, so that the world goes on, draws its next frames and
// is not rebuilt. The tween whose listener raised does not send the same
// event again in a later frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/process_runner.h"
#include "tests/app/published_game.h"
#include "tools/bundle_writer/bundle_content.h"

namespace {

using namespace process_test;

// Three frames after the main script, the world says so and ends.
constexpr const char* kGoOn =
    "local frames = 0\n"
    "oxy.getAppEvents():addOnUpdate(function()\n"
    "  frames = frames + 1\n"
    "  if frames == 3 then oxy.log('the world goes on') oxy.Run('_exit')() end\n"
    "end)\n";

TEST(ProcessCaughtError, ACallbackErrorTheScriptCaughtEndsNothing) {
    struct Case {
        const char* label;
        std::string mainBody;
        std::string caught;  // what the script logs of the error it caught
        bool endsItself;     // else kGoOn ends the world
    };
    // Each done callback adds the next tween and completes it at once.
    const std::string chain =
        "local actor = oxy.Actor():setParent(oxy.getStage())\n"
        "local depth = 0\n"
        "local function step()\n"
        "  depth = depth + 1\n"
        "  if depth == LIMIT then error('refused at the limit') end\n"
        "  local t = oxy.Actor.TweenX(depth):setDuration(1000)\n"
        "  t:addDoneCallback(function() step() end)\n"
        "  actor:addTween(t)\n"
        "  t:complete()\n"
        "end\n"
        "local ok, message = pcall(step)\n"
        "oxy.log('caught: ', tostring(not ok), ' ', tostring(message):match('[^\\n]*'))\n";
    // Two looping tweens alike, one of whose loop listeners raises once,
    // inside the complete(ms) that passes its first loop; once both are done
    // their listeners must have been called as often.
    const std::string loops =
        "local stage = oxy.getStage()\n"
        "local calls = {plain = 0, raising = 0}\n"
        "local done = 0\n"
        "local function looping(label)\n"
        "  local t = oxy.Actor.TweenX(300):setDuration(100):setLoops(5)\n"
        "  t:addLoopCallback(function()\n"
        "    calls[label] = calls[label] + 1\n"
        "    if label == 'raising' and calls[label] == 1 then error('loop refused') end\n"
        "  end)\n"
        "  t:addDoneCallback(function()\n"
        "    done = done + 1\n"
        "    if done == 2 then\n"
        "      oxy.log('loop calls ', calls.plain == calls.raising and 'alike' or 'differ', ' ', calls.plain, ' ', calls.raising)\n"
        "      oxy.log('the world goes on')\n"
        "      oxy.Run('_exit')()\n"
        "    end\n"
        "  end)\n"
        "  oxy.Actor():setParent(stage):addTween(t)\n"
        "  return t\n"
        "end\n"
        "local plain, raising = looping('plain'), looping('raising')\n"
        "plain:complete(150)\n"
        "local ok, message = pcall(raising.complete, raising, 150)\n"
        "oxy.log('caught: ', tostring(not ok), ' ', tostring(message):match('[^\\n]*'))\n";
    const std::vector<Case> cases = {
        {"a done callback chain that reaches Lua's C stack overflow", "LIMIT = -1\n" + chain, "C stack overflow",
         false},
        {"an error raised from the 50th nested done callback", "LIMIT = 50\n" + chain, "refused at the limit", false},
        {"a loop listener that raised inside complete(ms)", loops, "loop refused", true},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        writeScriptTree(folder, c.mainBody + (c.endsItself ? "" : kGoOn));
        const ProcessResult r = run(folder, {});
        ASSERT_FALSE(r.timedOut) << c.label << "\n" << r.out;
        EXPECT_EQ(r.exitCode, 0) << c.label << "\n" << r.out << r.err;
        int caught = 0;
        for (const std::string& line : lines(r.out))
            caught += line.find("caught: true ") != std::string::npos && line.find(c.caught) != std::string::npos;
        EXPECT_EQ(caught, 1) << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "rl error"), 0) << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "the world goes on"), 1) << c.label << "\n" << r.out;
        if (c.endsItself)
            EXPECT_EQ(countLines(r.out, "loop calls alike"), 1) << c.label << "\n" << r.out;
    }
}

// A markup text of two million parts on a multiline field with a font is
// more than the engine objects hold: the script catches the limit's error
// from the field's rectangle, and the world draws on without the text.
TEST(ProcessCaughtError, AMarkupTextBeyondTheObjectLimitCostsTheScriptItsErrorOnly) {
    WorkFolder work;
    writeText(work.path() / "game/config.html", "main1 = \"000000000000c0c0\"\nbuild = \"\"\n");
    writeText(work.path() / "game/system/init.lua", "oxy.setClearColor(0x000000FF)\n");
    writeText(work.path() / "game/fonts/a.fnt",
              "info face=\"t\" size=16\ncommon lineHeight=20 base=16 scaleW=16 scaleH=16 pages=1\n"
              "page id=0 file=\"a.png\"\nchars count=2\n"
              "char id=97 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=9 page=0\n"
              "char id=98 x=8 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=9 page=0\n");
    writeText(work.path() / "game/fonts/a.png", bundle_writer::tgaSolid(16, 16, 0xFFFFFFFF));
    writeText(work.path() / "game/system/main.lua", std::string(R"(return function()
    local font = oxy.ResFontBM("/fonts/a.fnt")
    oxy.loader.start()
    local started = false
    oxy.getAppEvents():addOnUpdate(function()
        if started or not oxy.loader.getProgress().loaderReady then return end
        started = true
        local field = oxy.TextField():setFont(font):setSize(400, 200):setMultiline(true):setParent(oxy.getStage())
        local ok, message = pcall(function()
            field:setHtmlText(string.rep("<div c='ff00ff'>ab</div><br/>", 1000000))
            return field:getTextRect()
        end)
        oxy.log('caught: ', tostring(not ok), ' ', tostring(message):match('[^\n]*'))
)") + kGoOn + "    end)\nend\n");
    const PublishedRun outcome = publishAndRun(work);
    ASSERT_EQ(outcome.published.exitCode, 0) << outcome.published.err;
    const ProcessResult& r = outcome.terminal;
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "caught: true engine objects: the limit"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
    EXPECT_EQ(countLines(r.out, "the world goes on"), 1) << r.out;
}

}  // namespace
