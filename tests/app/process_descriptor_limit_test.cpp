// The terminal within a small descriptor table: script threads, an HTTP
// request, the terminal network's server and a client of it, a service
// screen, and 100 bookings, each saved, all at once under a limit of 32
// descriptors. Everything is done, and the sanitizers of a sanitizer build
// report nothing. Their checks need descriptors of their own (the vptr check
// reads a vtable through a pipe, and calls the object invalid when it cannot
// make one), so a terminal that fills its table fails here even where its
// objects are sound.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/process_runner.h"
#include "tests/support/http/loopback_server.h"

namespace {

using namespace process_test;

constexpr int kDescriptorLimit = 32;

// Ends once every part is done, with one line that says what each did; a
// part that never ends leaves the terminal to the test's time limit.
constexpr const char* kLoad = R"(
local function port(name) return math.tointeger(tonumber(oxy.getParameter(name))) end
local threads, answers = {}, {}
for i = 1, 4 do
    threads[i] = oxy.os.Thread('/game/worker' .. i)
    answers[i] = threads[i]:send(i)
end
local http = 'running'
local request = oxy.HttpRequestTask():setUrl('http://127.0.0.1:' .. port('http_port') .. '/bytes/64')
request:addOnComplete(function() http = 'complete ' .. #request:getResponse() end)
request:addOnError(function() http = 'failed' end)
request:run()
local linkPort = port('link_port')
local server = oxy.network.Server('terminal a', linkPort)
server:addOnRx(function(q) q:sendResult({sum = q:result().a + q:result().b}) end)
local client = oxy.network.Client('terminal b', '127.0.0.1:' .. linkPort)
local query, link = nil, 'waiting'
local screen = oxy.ImGuiActor()
screen:setParent(oxy.getStage())
local drawn = 0
screen:setRender(function()
    if ImGui.Begin('Service') then ImGui.Text('Credit: %d', sram.getCredit()) end
    ImGui.End()
    drawn = drawn + 1
end)
local booked, refused = 0, 0
local function threadsAnswered()
    local n = 0
    for i, a in ipairs(answers) do if not a:busy() and a:getResult() == i * 10 then n = n + 1 end end
    return n
end
oxy.getAppEvents():addOnUpdate(function()
    if booked + refused < 100 then
        if sram.incCredit(10, sram.CreditFrom.key) then booked = booked + 1 else refused = refused + 1 end
    end
    if not query and client:connected() then query = client:sendQuery({a = 2, b = 40}) end
    if query and link == 'waiting' and not query:busy() then
        link = query:error() and 'failed' or ('sum ' .. math.tointeger(query:result().sum))
    end
    if booked + refused == 100 and http ~= 'running' and link ~= 'waiting' and threadsAnswered() == 4 and drawn >= 3 then
        oxy.log('done: booked ', booked, ' refused ', refused, ', http ', http, ', link ', link,
                ', threads ', threadsAnswered(), ', screen drawn')
        oxy.Run('_exit')()
    end
end)
)";

constexpr const char* kWorker = R"(
local me = oxy.os.thisThread()
while true do
    local q = me:receive()
    if q then q:setResult(q:getArgument() * 10) else oxy.sleep(1) end
end
)";

TEST(ProcessDescriptorLimit, EveryPartWorksWithinThirtyTwoDescriptors) {
    http_test::LoopbackServer http;
    ASSERT_TRUE(http.started());
    WorkFolder folder;
    writeScriptTree(folder, kLoad);
    for (int i = 1; i <= 4; ++i)
        folder.write("game/worker" + std::to_string(i) + ".lua", kWorker);
    const std::vector<std::string> args{"--nofile=" + std::to_string(kDescriptorLimit) + ":" +
                                            std::to_string(kDescriptorLimit),
                                        "--", programPath().string(), "http_port=" + std::to_string(http.port()),
                                        "link_port=" + std::to_string(freePort())};
    const ProcessResult r = run(folder, args, std::chrono::seconds(120), "/usr/bin/prlimit");
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "done: booked 100 refused 0, http complete 64, link sum 42, threads 4, screen drawn"), 1)
        << r.out << r.err;
    EXPECT_EQ(countLines(r.out + r.err, "Too many open files"), 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.err, "runtime error"), 0) << r.err;
    EXPECT_EQ(countLines(r.err, "Sanitizer"), 0) << r.err;
}

}  // namespace
