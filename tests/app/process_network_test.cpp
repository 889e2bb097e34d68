// The terminal link between two terminal processes on loopback: one serves,
// the other asks and gets its answer; and the demo's own round trip on the
// services page.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// Both ends leave by themselves: the server some frames after it answered,
// the client once it has its result.
constexpr const char* kServing = R"(
local server = oxy.network.Server('terminal a', tonumber(oxy.getParameter('link_port')))
local answered, frames = false, 0
server:addOnRx(function(q)
    local v = q:result()
    oxy.log('server got ', v.text)
    q:sendResult({reply = v.text .. '!', sum = v.a + v.b})
    answered = true
end)
local said = false
oxy.getAppEvents():addOnUpdate(function()
    if server:started() and not said then said = true; oxy.log('server listening') end
    if answered then frames = frames + 1 end
    if frames == 30 then oxy.Run('_exit')() end
end)
)";

constexpr const char* kAsking = R"(
local client = oxy.network.Client('terminal b', '127.0.0.1:' .. math.tointeger(tonumber(oxy.getParameter('link_port'))))
local query
oxy.getAppEvents():addOnUpdate(function()
    if not query and client:connected() then query = client:sendQuery({text = 'hello', a = 2, b = 40}) end
    if query and not query:busy() then
        local r = query:result()
        oxy.log('client got ', r.reply, ' ', r.sum)
        oxy.Run('_exit')()
    end
end)
)";

TEST(ProcessNetwork, TwoTerminalsExchangeAQueryAndItsResult) {
    const std::string port = "link_port=" + std::to_string(freePort());
    WorkFolder serving, asking;
    writeScriptTree(serving, kServing);
    writeScriptTree(asking, kAsking);
    Child server(serving, {port});
    ASSERT_TRUE(server.waitForOutput("server listening", std::chrono::seconds(60)));
    const ProcessResult client = run(asking, {port}, std::chrono::seconds(60));
    ASSERT_FALSE(client.timedOut) << client.out;
    EXPECT_EQ(client.exitCode, 0) << client.out << client.err;
    EXPECT_EQ(countLines(client.out, "client got hello! 42"), 1) << client.out;
    const ProcessResult served = server.wait();
    ASSERT_FALSE(served.timedOut) << served.out;
    EXPECT_EQ(served.exitCode, 0) << served.out << served.err;
    EXPECT_EQ(countLines(served.out, "server got hello"), 1) << served.out;
}

TEST(ProcessNetwork, TheDemoMakesItsRoundTrip) {
    WorkFolder folder;
    copyPublishedDemo(folder);
    const std::string port = "demo_network_port=" + std::to_string(freePort());
    // Frames, not time, end the demo, and its client asks once a second
    // (the first time a second after the clock's start) once connected:
    // enough frames for that even when the off-screen driver draws 300 of
    // them in well under a second.
    const ProcessResult r = run(folder, {"demo_exit_after_frames=1500", port}, std::chrono::seconds(120));
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "demo: network round trip "), 1) << r.out;
}

}  // namespace
