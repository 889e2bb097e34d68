// The back-office client in the running program, against a loopback back
// office: what scripts read of it beyond the queries themselves.
#include <gtest/gtest.h>

#include <string>

#include "base/params_settings.h"
#include "tests/app/process_runner.h"
#include "tests/net/backoffice/support/backoffice_test_server.h"

namespace {

using namespace process_test;

constexpr int64_t kServerTime = 1700000000000;

// The configuration lines that point the back-office client at the server.
std::string backOfficeAt(const backoffice_test::BackOfficeTestServer& server) {
    return base::ParamsSettings::builtIn().urlTemplateName + " = '" + server.urlTemplate() +
           "'\nbackoffice_plain_http = true\n";
}

TEST(ProcessBackOffice, ScriptsReadTheServerClockOnceAReplyCarriedIt) {
    backoffice_test::BackOfficeTestServer server;
    ASSERT_TRUE(server.started());
    server.onRequest([&server](const qm2::tree_var_t& request) {
        backoffice_test::BackOfficeTestServer::Answer answer = server.answerByFunction(request);
        answer.reply["time"] = kServerTime;
        answer.reply["dur"] = int64_t(0);
        return answer;
    });
    server.onQuery("f", [](const qm2::tree_var_t&) { return backoffice_test::resultWithData(int32_t(1)); });
    WorkFolder folder;
    writeScriptTree(folder,
                    "print('before', oxy.time.server())\n"
                    "local q = srv.getClient():query(0, 'f')\n"
                    "oxy.getAppEvents():addOnUpdate(function()\n"
                    "  if q and not q:busy() then\n"
                    "    q = nil\n"
                    "    print('after', oxy.time.server())\n"
                    "    oxy.Run('_exit')()\n"
                    "  end\n"
                    "end)",
                    "", backOfficeAt(server));
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "before"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "before\t"), 0) << "no server time before a reply carried one\n" << r.out;
    int64_t seen = 0;
    for (const std::string& line : lines(r.out))
        if (line.rfind("after\t", 0) == 0)
            seen = std::stoll(line.substr(6));
    // The server's time plus the local time since the reply: well within a minute.
    EXPECT_GE(seen, kServerTime) << r.out;
    EXPECT_LT(seen, kServerTime + 60000) << r.out;
}

}  // namespace
