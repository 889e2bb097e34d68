// The updater against a loopback update folder: what a check stages, what
// it refuses, how staged builds are kept, replaced and started.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "engine/fs/data_folder_hold.h"
#include "engine/http/http_request_task.h"
#include "net/update/app_updater.h"
#include "net/update/sign_list.h"
#include "tests/support/http/loopback_server.h"
#include "tests/support/http/main_thread_pump.h"
#include "tests/support/thread_wakeups.h"
#include "tests/support/log_capture.h"
#include "tests/support/manual_blocks.h"
#include "update_keys.h"

namespace {

namespace fs = std::filesystem;
using test_support::LogCapture;
using update_test::readFileBytes;
using update_test::UpdateKeys;
using update_test::writeFileBytes;

// A name that a shell would take apart and run.
const std::string kTrickyName = "new prog $(touch pwned) `touch pwned2` 'q\" z";

// The staged "program": records its arguments, one a line.
std::string recorder() { return "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$QUVA_UPDATE_REPORT\"\n"; }

// mkdtemp writes the final name over the six X's in place, so it needs the string's own writable
// buffer. A failure throws, so no caller goes on with a folder that was not made.
fs::path makeTemp(const char* what) {
    std::string pattern = (fs::temp_directory_path() / (std::string("quva-") + what + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The pump, key pair, remote folder and server are made once for the suite and shared; the staging
// folder and the report path are new for each test. Tests publish files in the remote folder, let
// an updater check it, and then look at the staging folder, the server's request counts, the log
// and the report that a started build writes.
class UpdaterSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pump = new http_test::MainThreadPump();
        engine::HttpRequestTask::init();
        keys = new UpdateKeys();
        // The folder has to exist before the server, which is given its path.
        remote = new fs::path(makeTemp("update-remote"));
        server = new http_test::LoopbackServer(remote->string());
    }
    static void TearDownTestSuite() {
        // Requests are released first and the pump is deleted last, the reverse of the set-up.
        engine::HttpRequestTask::release();
        delete server;
        delete keys;
        std::error_code ignored;
        fs::remove_all(*remote, ignored);
        delete remote;
        delete pump;
    }
    void SetUp() override {
        ASSERT_TRUE(keys->made()) << "openssl could not make a key pair";
        ASSERT_TRUE(server->started());
        server->reset();
        // The remote folder outlives a test, so what the last one published is removed here;
        // otherwise its program could still be served to this one.
        for (const auto& entry : fs::directory_iterator(*remote))
            fs::remove_all(entry.path());
        staging = makeTemp("update-staging");
        // The report lies beside the staging folder, not in it: tests empty that folder or expect
        // it to be empty, and neither may touch the report.
        report = staging.parent_path() / (staging.filename().string() + ".report");
        // A started build inherits this variable and its script writes to the path in it. The 1
        // replaces the path left by the test before.
        setenv("QUVA_UPDATE_REPORT", report.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        fs::remove(report, ignored);
    }

    // The settings of a working updater, which a test changes before it makes one. The running
    // build's number is left at its default, and the tests rely on 139 being newer than it and 138
    // not.
    vek::AppUpdater::Settings settings() const {
        vek::AppUpdater::Settings s;
        s.remoteFolder = server->url("/files/");
        s.allowPlainHttp = true;  // the loopback folder is plain http
        s.stagingFolder = staging.string();
        s.publicKey = keys->publicDer();
        s.waitUpdate = true;
        s.checkPeriodMs = 20;
        s.noCacheQuery = [] { return std::string("?nc=1"); };
        return s;
    }

public:
    // A signed list; `edit` may change the values before they are signed,
    // `after` the text after signing.
    std::string signedList(const std::string& name, const std::string& bytes, int32_t build,
                           const std::function<void(vek::SignInfo&)>& edit = {}) const {
        // The edit comes before signing, so the changed list still carries a signature that holds,
        // and a refusal must come from the changed value itself.
        return update_test::signedList(*keys, name, bytes, build, edit);
    }
protected:
    void publish(const std::string& version, const std::string& list, const std::string& name,
                 const std::string& bytes) const {
        writeFileBytes(*remote / "ver.html", version);
        writeFileBytes(*remote / "sign.html", list);
        // The program is served as its name plus ".1" while the list gives the bare name, so a
        // download fault has to be set on "prog.1", not on "prog".
        writeFileBytes(*remote / (name + ".1"), bytes);
    }
    // Publishes build `build` of the recorder under the name and checks once.
    void stage(vek::AppUpdater& updater, int32_t build, const std::string& name = "prog") {
        // The version and the list get the same build number, as a list for a build other than the
        // announced one is refused.
        publish(std::to_string(build), signedList(name, recorder(), build), name, recorder());
        updater.checkForUpdate();
    }
    // Build 139 staged and ready: a program that adds a line to the report,
    // then runs `tail` (its wait, if any).
    void stageCounter(vek::AppUpdater& updater, const std::string& tail) {
        stage(updater, 139);
        const std::string counter = "#!/bin/sh\necho started >> \"$QUVA_UPDATE_REPORT\"\n" + tail;
        publish("139", signedList("prog", counter, 139), "prog", counter);
        // An intact staged 139 would be kept and the counter never fetched, so the folder is
        // removed before the second check, which has to make it again.
        fs::remove_all(staging);
        updater.checkForUpdate();
        ASSERT_TRUE(updater.updateReady());
    }
    // The updater never waits for the build it started: the test does.
    static void awaitStarted(const vek::AppUpdater& updater) {
        // The first half guards against a null build when nothing was started. A failed ASSERT
        // leaves only this helper, and the test itself goes on.
        int status = 0;
        ASSERT_TRUE(updater.startedBuild() && updater.startedBuild()->process().waitForEnd(status));
    }
    int listRequests() const { return server->count("/files/sign.html"); }
    // Counts what was asked under the folder apart from the version and the list. A check that
    // stages a build asks for ver.html, sign.html and prog.1, so 3 - 1 - 1 gives 1.
    int programRequests() const { return server->count("/files/") - server->count("/files/sign.html") -
                                         server->count("/files/ver.html"); }
    bool staged(const std::string& name) const { return fs::exists(staging / name); }

    // These are static because SetUpTestSuite runs before any fixture object exists; it also lets
    // lambdas without a capture, such as the download faults, reach the server.
    static inline http_test::MainThreadPump* pump = nullptr;
    static inline UpdateKeys* keys = nullptr;
    static inline fs::path* remote = nullptr;
    static inline http_test::LoopbackServer* server = nullptr;
    fs::path staging;
    fs::path report;
};

// The recorder writes one line for each argument, so the report shows both the number of arguments
// and their exact text. Had a shell split or expanded the name or the argument text, there would
// be other lines or one of the "pwned" files.
TEST_F(UpdaterSuite, ANewerSignedBuildIsStagedWithItsListAndStartedWithItsArgumentsUntouched) {
    vek::AppUpdater::Settings s = settings();
    // With waitUpdate off the configured argument text is passed on, as a single argument after
    // the dot.
    s.waitUpdate = false;
    s.argumentText = "cfg = \"$(touch pwned3)\" `id` 'x' $HOME";
    vek::AppUpdater updater(s);
    const std::string list = signedList(kTrickyName, recorder(), 139);
    // The version is read as the number at its start, so the words after it do not matter.
    publish("139 and more", list, kTrickyName, recorder());
    updater.checkForUpdate();

    EXPECT_TRUE(updater.updateReady());
    EXPECT_EQ(readFileBytes(staging / kTrickyName), recorder());
    EXPECT_EQ(readFileBytes(staging / "sign.html"), list) << "the exact bytes served";
    struct stat info {};
    ASSERT_EQ(stat((staging / kTrickyName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(updater.findStagedUpdate(), (staging / kTrickyName).string());

    ASSERT_TRUE(updater.tryStartUpdate());
    awaitStarted(updater);
    EXPECT_EQ(readFileBytes(report), ".\n" + s.argumentText + "\n");
    // The names are relative, so a shell would have made the files in its current folder; both the
    // test's folder and the staging folder are looked at.
    for (const char* made : {"pwned", "pwned2", "pwned3"}) {
        EXPECT_FALSE(fs::exists(made)) << "a shell ran part of a name or an argument";
        EXPECT_FALSE(fs::exists(staging / made));
    }
}

TEST_F(UpdaterSuite, WithWaitUpdateTheNewProcessGetsOnlyTheDotAndIsFollowed) {
    vek::AppUpdater updater(settings());
    stage(updater, 140);
    ASSERT_TRUE(updater.updateReady());
    ASSERT_TRUE(updater.tryStartUpdate());
    // Checked with ASSERT because the next lines go through the pointer.
    ASSERT_TRUE(updater.startedBuild());
    EXPECT_TRUE(updater.startedBuild()->followed());
    EXPECT_EQ(updater.startedBuild()->build(), 140);
    awaitStarted(updater);
    EXPECT_EQ(readFileBytes(report), ".\n");
}

// The new build waits for the end of file of the pipe that its environment
// names; the updater's process, named there too, ends it by handing over.
TEST_F(UpdaterSuite, TheNewBuildIsHandedTheTerminalThroughThePipeItsEnvironmentNames) {
    // The script takes the variable apart at its colons. For "812:7:followed", removing up to the
    // first colon leaves "7:followed", cutting from the next colon leaves descriptor 7, and
    // cutting the whole value from its first colon leaves pid 812. cat returns only at end of
    // file, and the report is written only if cat succeeded.
    vek::AppUpdater updater(settings());
    // "<pid>:<descriptor>", with ":followed" after it (waitUpdate).
    const std::string waiter = "#!/bin/sh\nfd=${QUVA_UPDATE_OF#*:}\ncat \"/dev/fd/${fd%%:*}\" > /dev/null &&\n"
                               "  echo \"handed over by ${QUVA_UPDATE_OF%%:*}\" > \"$QUVA_UPDATE_REPORT\"\n";
    publish("139", signedList("prog", waiter, 139), "prog", waiter);
    updater.checkForUpdate();
    ASSERT_TRUE(updater.tryStartUpdate());
    // This has to come before the wait: until the hand-over the script's cat sees no end of file,
    // so the build would not end.
    updater.startedBuild()->process().handOver();
    awaitStarted(updater);
    EXPECT_EQ(readFileBytes(report), "handed over by " + std::to_string(::getpid()) + "\n");
}

TEST_F(UpdaterSuite, AStagedBuildThatLostItsExecuteBitsIsMadeExecutableAndStarted) {
    // Neither mode has an execute bit, and 0600 also lacks the read bits for others. Both must end
    // as 0755, so adding only the owner's execute bit would not pass.
    for (const auto& [name, mode] : {std::pair{"0644", fs::perms(0644)}, std::pair{"0600", fs::perms(0600)}}) {
        SCOPED_TRACE(name);
        // Without this the second round could pass on the report of the first.
        fs::remove(report);
        vek::AppUpdater updater(settings());
        stage(updater, 140);
        fs::permissions(staging / "prog", mode);
        // The next start-up finds it so.
        vek::AppUpdater next(settings());
        // This updater has made no check, so it has to find, verify and repair the staged build
        // from the files alone.
        ASSERT_TRUE(next.tryStartUpdate());
        awaitStarted(next);
        EXPECT_EQ(readFileBytes(report), ".\n") << "the staged program did not run";
        struct stat info {};
        ASSERT_EQ(stat((staging / "prog").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u);
    }
}

// A version that gives no build number (a proxy's page, a file gone wrong)
// is said, once for checks that meet it again; an old one is no update and
// says nothing.
TEST_F(UpdaterSuite, AnOldOrUnreadableVersionAsksForNothingMore) {
    // Each row gives the served version and the reason expected in the log.
    struct Case {
        const char* version;
        std::string said;  // "" : nothing
    };
    const Case cases[] = {
        {"138", ""},
        {"0", ""},
        {"-5", ""},
        {"", "an empty answer"},
        {"abc", "it starts with 'abc'"},
        {"<html><body>Service Temporarily Unavailable</body></html>", "it starts with '<html>'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        server->reset();
        // The capture is made afresh for each row, so the count below covers only this row's two
        // checks.
        LogCapture log;
        vek::AppUpdater updater(settings());
        publish(c.version, signedList("prog", recorder(), 139), "prog", recorder());
        updater.checkForUpdate();
        // The second check shows both rules at once: the version is asked for again, making two
        // requests, but the complaint is not repeated.
        updater.checkForUpdate();
        EXPECT_EQ(server->count("/files/ver.html"), 2);
        // The version alone decides here, so the signed list is not fetched even though a good one
        // for 139 is published.
        EXPECT_EQ(listRequests(), 0);
        EXPECT_FALSE(updater.updateReady());
        EXPECT_TRUE(fs::is_empty(staging));
        const std::string line = "update: no build number: ver.html at " + server->url("/files/") +
                                 " is not a build number: " + c.said + "\n";
        // The short phrase is counted for every row, so a complaint with unexpected wording is
        // caught too; the whole line is compared only where one is expected.
        EXPECT_EQ(log.output.count("is not a build number"), c.said.empty() ? 0u : 1u) << log.text();
        if (!c.said.empty())
            EXPECT_EQ(log.output.count(line), 1u) << log.text();
    }
}

// A build is code, as a configuration is: the same rule keeps both to
// https unless allow_plain_http is set. Refused, the server is not asked at
// all, and one line (not one per check) names the setting.
TEST_F(UpdaterSuite, APlainHttpFolderIsAskedOnlyWhenPlainHttpIsAllowed) {
    struct Row {
        const char* what;
        bool allowed;
        std::string folder;
        // Requests for ver.html made by one check. The two checks below give 0 or 2, and a build
        // becomes ready only in the row that asks.
        int askedPerCheck;
    };
    const Row rows[] = {
        {"plain http, not allowed", false, server->url("/files/"), 0},
        {"plain http, allowed", true, server->url("/files/"), 1},
    };
    const std::string line = "plain http is refused: builds come over https unless allow_plain_http = true";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        server->reset();
        vek::AppUpdater::Settings s = settings();
        s.allowPlainHttp = row.allowed;
        s.remoteFolder = row.folder;
        vek::AppUpdater updater(s);
        publish("139", signedList("prog", recorder(), 139), "prog", recorder());
        LogCapture log;
        updater.checkForUpdate();
        updater.checkForUpdate();
        EXPECT_EQ(server->count("/files/ver.html"), 2 * row.askedPerCheck);
        EXPECT_EQ(updater.updateReady(), row.askedPerCheck > 0);
        // A refused folder is reported once for both checks, an allowed one not at all.
        const size_t told = row.askedPerCheck > 0 ? 0u : 1u;
        EXPECT_EQ(log.output.count("update: no update is checked for at " + row.folder + ": " + line), told)
            << log.output.text();
        // SetUp runs once for the test and not for each row, so a build staged by one row is
        // removed before the next.
        for (const auto& entry : fs::directory_iterator(staging))
            fs::remove_all(entry.path());
    }
}

// Each row spoils one thing in the list or in the download. Whatever it is, nothing may be staged,
// found or started, and no file may appear outside the staging folder.
TEST_F(UpdaterSuite, ABadListOrDownloadStagesAndStartsNothing) {
    struct Case {
        const char* what;
        // A function and not a string, so that the list is built inside the loop through the
        // fixture passed to it.
        std::function<std::string(UpdaterSuite&)> list;
        std::function<void()> fault;
    };
    const std::string program = recorder();
    const std::vector<Case> cases = {
        {"digest of other bytes", [&](UpdaterSuite& t) { return t.signedList("prog", program, 139, [&](vek::SignInfo& i) {
             i.digest = keys->sha256sum(program + "x");
         }); }, {}},
        {"lower-case digest", [&](UpdaterSuite& t) { return t.signedList("prog", program, 139, [&](vek::SignInfo& i) {
             // The digest is the right one apart from its case, and the list is signed with it:
             // only upper-case hex is accepted.
             for (char& c : i.digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         }); }, {}},
        {"truncated download", [&](UpdaterSuite& t) { return t.signedList("prog", program, 139); },
         [] { server->fault("prog.1", "short", -1); }},
        {"changed download", [&](UpdaterSuite& t) { return t.signedList("prog", program, 139); },
         [] { server->fault("prog.1", "bad", -1); }},
        {"empty download", [&](UpdaterSuite& t) { return t.signedList("prog", program, 139); },
         [] { server->fault("prog.1", "empty", -1); }},
        {"another platform", [&](UpdaterSuite& t) { return t.signedList("prog", program, 139, [](vek::SignInfo& i) {
             // The list is for another platform but signed correctly; this terminal is platform 3,
             // variant 1.
             i.system = 2;
         }); }, {}},
        {"another variant", [&](UpdaterSuite& t) { return t.signedList("prog", program, 139, [](vek::SignInfo& i) {
             i.systemType = 2;
         }); }, {}},
        {"a build other than announced", [&](UpdaterSuite& t) { return t.signedList("prog", program, 140); }, {}},
        {"a name out of the folder", [&](UpdaterSuite& t) { return t.signedList("../prog", program, 139); }, {}},
        {"signed over the text as written", [&](UpdaterSuite&) {
             // The size gets a leading zero, so a program of 53 bytes is listed as 053, and the
             // signature covers exactly that text. The list must be refused all the same: a
             // signature over an unusual spelling of the values does not count.
             const std::string text = "prog\n0" + std::to_string(program.size()) + "\n139 3 1\n" + keys->sha256sum(program);
             return text + "\n" + keys->signHex(text) + "\n";
         }, {}},
        {"signed by another key", [&](UpdaterSuite& t) {
             std::string list = t.signedList("prog", program, 139);
             // Replaces only the signature line. The search starts at size - 2 to pass over the
             // final newline, so it finds the one before the signature: in "a\nSIG\n" it starts at
             // 4, finds 1, and "a\n" is kept.
             return list.substr(0, list.rfind('\n', list.size() - 2) + 1) + std::string(512, 'A') + "\n";
         }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server->reset();
        fs::remove_all(staging);
        fs::create_directories(staging);
        vek::AppUpdater updater(settings());
        publish("139", c.list(*this), "prog", program);
        // The fault is set after the server's reset and before the check, so it applies to this
        // row's download.
        if (c.fault)
            c.fault();
        updater.checkForUpdate();
        EXPECT_FALSE(updater.updateReady());
        EXPECT_FALSE(staged("prog"));
        // A name of "../prog" would land here, one level above the staging folder.
        EXPECT_FALSE(fs::exists(staging.parent_path() / "prog"));
        EXPECT_TRUE(updater.findStagedUpdate().empty());
        EXPECT_FALSE(updater.tryStartUpdate());
        EXPECT_FALSE(fs::exists(report));
    }
}

// Each step of an update is one line with its build number and, for a
// refusal, its reason; no line shows the key.
TEST_F(UpdaterSuite, EveryStepAndEveryRefusalIsOneLineWithTheBuildAndTheReason) {
    const std::string program = recorder();
    struct Case {
        const char* what;
        std::function<void(vek::SignInfo&)> edit;
        // What the server hands out. The list is made from the full program in every row, so a
        // shorter text here disagrees with the listed size.
        std::string servedProgram;
        bool keyUnreadable = false;
        bool otherSignature = false;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"a genuine build", {}, program, false, false,
         {"update: build 139 found at " + server->url("/files/"), "update: build 139 downloaded (" +
          std::to_string(program.size()) + " bytes)", "update: build 139 staged in " + staging.string()}},
        {"another signature", {}, program, false, true, {"update: build 139 refused: the list's signature does not hold"}},
        {"another digest", [&](vek::SignInfo& i) { i.digest = keys->sha256sum(program + "x"); }, program, false, false,
         {"update: build 139 refused: the program's SHA-256 is not the listed one"}},
        {"a shorter program", {}, program.substr(1), false, false,
         {"update: build 139 refused: the program has " + std::to_string(program.size() - 1) +
          " bytes, not the listed " + std::to_string(program.size())}},
        {"another platform", [](vek::SignInfo& i) { i.system = 2; }, program, false, false,
         {"update: build 139 refused: the list is for platform 2 variant 1, this terminal is 3 variant 1"}},
        {"an unreadable key", {}, program, true, false, {"update: build 139 refused: the update key cannot be read"}},
        {"a name out of the folder", [](vek::SignInfo& i) { i.name = "../prog"; }, program, false, false,
         {"update: build 139 refused: the list names no plain file name"}},
        {"no size", [](vek::SignInfo& i) { i.size = 0; }, program, false, false,
         {"update: build 139 refused: the list gives no size"}},
    };
    // The operator's table of the updater's lines gives every reason that
    // has no figure in it as it is written.
    const std::string refusals = test_support::pageLine("operator.md", "| a check that fails |");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(staging);
        fs::create_directories(staging);
        std::string list = signedList("prog", program, 139, c.edit);
        if (c.otherSignature)
            list = list.substr(0, list.rfind('\n', list.size() - 2) + 1) + std::string(512, 'A') + "\n";
        publish("139", list, "prog", c.servedProgram);
        vek::AppUpdater::Settings s = settings();
        // An empty key stands for one that cannot be read; the list itself stays correctly signed.
        if (c.keyUnreadable)
            s.publicKey.clear();
        LogCapture log;
        vek::AppUpdater updater(s);
        updater.checkForUpdate();
        for (const std::string& line : c.lines) {
            EXPECT_EQ(log.output.count(line), 1u) << line << "\n" << log.output.text();
            const size_t reasonAt = line.find(" refused: ");
            // 10 is the length of " refused: ", so "update: build 139 refused: the list gives no
            // size" leaves "the list gives no size". A line without that text leaves an empty
            // reason and is not looked up.
            const std::string reason = reasonAt == std::string::npos ? "" : line.substr(reasonAt + 10);
            // Reasons with a digit carry figures that change from run to run, so they are not
            // looked up. The one that mentions SHA-256 is left out by the same test.
            if (!reason.empty() && reason.find_first_of("0123456789") == std::string::npos)
                EXPECT_NE(refusals.find('"' + reason + '"'), std::string::npos) << reason << "\n" << refusals;
        }
        // The first 40 hex digits, 20 bytes of the key, are enough to show that it was printed.
        EXPECT_FALSE(log.output.contains(update_test::hexOf(keys->publicDer()).substr(0, 40)));
    }
    vek::AppUpdater updater(settings());
    stage(updater, 139);
    // The capture begins after staging, so the log holds what the start itself says.
    LogCapture log;
    ASSERT_TRUE(updater.tryStartUpdate());
    awaitStarted(updater);
    EXPECT_EQ(log.output.count("update: build 139 started from " + (staging / "prog").string() + " (pid " +
                               std::to_string(updater.startedBuild()->pid()) +
                               "): it waits for this process to let go of the terminal"),
              1u)
        << log.output.text();
}

// A script that asks again and again starts the staged build once: the
// build stays a moment, as a real one waits for the hand-over (one that
// dies while it waits may be started again by the next call).
TEST_F(UpdaterSuite, AStagedBuildIsStartedOncePerProcess) {
    // The second of sleep keeps the build alive through all five calls. Each call returns true
    // although only the first makes a process, so true means that a build is started, not that
    // this call started it.
    vek::AppUpdater updater(settings());
    stageCounter(updater, "sleep 1\n");
    LogCapture log;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(updater.tryStartUpdate()) << i;
    awaitStarted(updater);
    EXPECT_EQ(log.output.count("update: build 139 started from "), 1u) << log.text();
    // The counter appends to the report, so a second process would have left a second line.
    EXPECT_EQ(readFileBytes(report), "started\n");
}

// A started build that died while it waited for the hand-over holds
// nothing: the next call starts the staged build again.
TEST_F(UpdaterSuite, AStagedBuildThatDiedWaitingIsStartedAgainByTheNextCall) {
    // With no tail the script ends at once, as a build that dies before the hand-over would.
    vek::AppUpdater updater(settings());
    stageCounter(updater, "");
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(updater.tryStartUpdate()) << i;
        // The wait makes sure the build has ended before the next call; one still alive would be
        // counted as started, and no second process would come.
        awaitStarted(updater);
    }
    EXPECT_EQ(readFileBytes(report), "started\nstarted\n");
}

// A process that does not keep the data folder (another terminal process
// keeps it, or this one handed it to the build it started) neither stages,
// deletes nor starts the staged update there: the keeper starts what it staged.
TEST_F(UpdaterSuite, AProcessThatDoesNotKeepTheDataFolderLeavesItsStagedUpdateAlone) {
    {
        vek::AppUpdater keeper(settings());
        stage(keeper, 139);
        ASSERT_TRUE(keeper.updateReady());
    }
    const std::string list = readFileBytes(staging / "sign.html");
    publish("140", signedList("newer", recorder(), 140), "newer", recorder());
    LogCapture log;
    // The mark is state of the whole process. Results are gathered while it is set and tested only
    // after it is cleared, with no ASSERT in between, so a failure cannot leave it set for later
    // tests.
    engine::file::markDataFolderAbsent(staging.string() + "/", "kept by another terminal process");
    vek::AppUpdater other(settings());
    other.checkForUpdate();
    const bool started = other.tryStartUpdate();
    const std::string found = other.findStagedUpdate();
    // A second check, so that the single log line expected below covers two checks, a start and a
    // search.
    other.checkForUpdate();
    engine::file::markDataFolderAbsent("", "");
    EXPECT_FALSE(started);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(other.updateReady());
    EXPECT_EQ(readFileBytes(staging / "sign.html"), list);
    EXPECT_TRUE(staged("prog"));
    EXPECT_FALSE(staged("newer"));
    EXPECT_FALSE(fs::exists(report)) << "a staged build was started";
    // The count covers the whole test: a download by the second updater would make it 2.
    EXPECT_EQ(programRequests(), 1) << "only the keeper's download";
    EXPECT_EQ(log.output.count("update: no update is checked for, staged or started here: kept by another terminal process"), 1u)
        << log.text();
}

// The two builds have different file names, so the older program would stay behind if only the
// list were replaced.
TEST_F(UpdaterSuite, AnOlderStagedBuildGivesWayToANewerOne) {
    vek::AppUpdater updater(settings());
    stage(updater, 140, "old");
    ASSERT_TRUE(staged("old"));
    LogCapture log;
    stage(updater, 141, "new");
    EXPECT_TRUE(updater.updateReady());
    EXPECT_FALSE(staged("old")) << "the older build goes with its list";
    EXPECT_TRUE(staged("new"));
    EXPECT_EQ(vek::parseSignList(readFileBytes(staging / "sign.html"))->build, 141);
    EXPECT_EQ(log.output.count("update: the staged build 140 is deleted: build 141 is staged in its place"), 1u)
        << log.output.text();
}

// A staged build that checks out stays, ready to start, whatever becomes of
// a newer announcement that is not staged whole: a list refused, a program
// cut off, an older build or none announced. Whoever can serve the update
// folder cannot so send the terminal back to an older build.
TEST_F(UpdaterSuite, AStagedBuildStaysUntilANewerOneIsStagedWhole) {
    struct Case {
        const char* what;
        std::function<void()> announce;
        const char* line;  // what the check says, "" for nothing
    };
    const std::string program = recorder();
    const std::vector<Case> cases = {
        {"a list signed by another key",
         [&] {
             std::string list = signedList("new", program, 141);
             list = list.substr(0, list.rfind('\n', list.size() - 2) + 1) + std::string(512, 'A') + "\n";
             publish("141", list, "new", program);
         },
         "update: build 141 refused: the list's signature does not hold; the staged build 140 stays"},
        {"a list for another build",
         [&] { publish("141", signedList("new", program, 142), "new", program); },
         "update: build 141 refused: the list is for build 142; the staged build 140 stays"},
        {"a program cut off",
         [&] {
             publish("141", signedList("new", program, 141), "new", program);
             // Set after the list is published, so the list is accepted and only the program's
             // download fails.
             server->fault("new.1", "short", -1);
         },
         "update: build 141 not downloaded: "},
        {"a program cut off under the staged one's name",
         [&] {
             // The new program has the name of the staged one, so a download written straight over
             // the staged file would destroy it before its faults were known.
             publish("141", signedList("old", program, 141), "old", program);
             server->fault("old.1", "short", -1);
         },
         "update: build 141 not downloaded: "},
        {"an older build announced", [&] { writeFileBytes(*remote / "ver.html", "139"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A row may have cut old.1 short, so the server is reset before build 140 is staged from
        // that same name.
        server->reset();
        fs::remove_all(staging);
        // The folder was just removed; staging has to make it again.
        vek::AppUpdater updater(settings());
        stage(updater, 140, "old");
        ASSERT_TRUE(staged("old"));
        const std::string list = readFileBytes(staging / "sign.html");
        const std::string stagedProgram = readFileBytes(staging / "old");
        c.announce();
        LogCapture log;
        updater.checkForUpdate();
        EXPECT_EQ(readFileBytes(staging / "sign.html"), list);
        EXPECT_EQ(readFileBytes(staging / "old"), stagedProgram);
        EXPECT_FALSE(staged("new"));
        EXPECT_TRUE(updater.updateReady());
        EXPECT_EQ(updater.findStagedUpdate(), (staging / "old").string());
        // Refusing the newer build must not be reported as a deletion of the staged one either.
        EXPECT_EQ(log.output.count("is deleted"), 0u) << log.output.text();
        if (*c.line)
            EXPECT_EQ(log.output.count(c.line), 1u) << log.output.text();
    }
}

// Build 141 is staged while the server announces 140. The second updater has to accept the files
// on disk after checking them: the number of program downloads stays as it was, and the one list
// request is the first updater's.
TEST_F(UpdaterSuite, ANewerStagedBuildIsVerifiedNotFetchedAgain) {
    vek::AppUpdater updater(settings());
    stage(updater, 141);
    const int fetched = programRequests();
    vek::AppUpdater next(settings());
    writeFileBytes(*remote / "ver.html", "140");
    next.checkForUpdate();
    EXPECT_TRUE(next.updateReady());
    EXPECT_EQ(programRequests(), fetched);
    EXPECT_EQ(listRequests(), 1);
}

TEST_F(UpdaterSuite, AStagedFileThatChangedIsNotStartedAndIsFetchedAgain) {
    vek::AppUpdater updater(settings());
    stage(updater, 139);
    std::string changed = recorder();
    // Overwrites the closing quote just before the final newline. The length stays the same, so a
    // comparison of sizes would miss the change and only the digest shows it.
    changed[changed.size() - 2] = '#';
    writeFileBytes(staging / "prog", changed);
    EXPECT_FALSE(updater.tryStartUpdate());
    EXPECT_TRUE(updater.findStagedUpdate().empty());
    // The version is still 139, so this check fetches a build again only because the staged copy
    // no longer verifies.
    updater.checkForUpdate();
    EXPECT_TRUE(updater.updateReady());
    EXPECT_EQ(readFileBytes(staging / "prog"), recorder());
}

TEST_F(UpdaterSuite, LocalListsThatFailTheirChecksAreDeletedShortOnesKept) {
    vek::AppUpdater updater(settings());
    stage(updater, 139);
    const std::string good = readFileBytes(staging / "sign.html");
    // The three signatures fail in different ways: an odd number of hex digits, a letter that is
    // no hex digit, and well-formed hex that does not verify.
    for (const std::string& signature : {std::string("ABC"), std::string("ABCG"), std::string(512, 'A')}) {
        SCOPED_TRACE(signature);
        // Keeps the good list up to its signature line and puts another signature there. The list
        // is written anew in each round because the search before it deleted the file.
        writeFileBytes(staging / "sign.html", good.substr(0, good.rfind('\n', good.size() - 2) + 1) + signature + "\n");
        EXPECT_TRUE(updater.findStagedUpdate().empty());
        EXPECT_FALSE(fs::exists(staging / "sign.html"));
    }
    // A list has five lines, the signature being the last. This one stops after the digest, so it
    // is neither used nor deleted.
    writeFileBytes(staging / "sign.html", "prog\n12\n139 3 1\nDIGEST\n");
    EXPECT_TRUE(updater.findStagedUpdate().empty());
    EXPECT_TRUE(fs::exists(staging / "sign.html")) << "four lines: not a list, left alone";
}

// Only the running build's number differs between the two updaters. A staged build has to be newer
// than the running one, so an equal number is neither found nor started.
TEST_F(UpdaterSuite, TheRunningBuildIsNoUpdate) {
    vek::AppUpdater::Settings s = settings();
    vek::AppUpdater updater(s);
    stage(updater, 139);
    ASSERT_FALSE(updater.findStagedUpdate().empty());
    s.programBuild = 139;
    vek::AppUpdater same(s);
    EXPECT_TRUE(same.findStagedUpdate().empty());
    EXPECT_FALSE(same.tryStartUpdate());
}

TEST_F(UpdaterSuite, TheThreadChecksByItselfAndStopsPromptly) {
    auto updater = std::make_unique<vek::AppUpdater>(settings());
    // Published after the updater is made but before its thread starts, so the first check already
    // finds the build.
    publish("139", signedList("prog", recorder(), 139), "prog", recorder());
    updater->start();
    // Waits at most 1000 times 5 ms, about 5 s, and stops as soon as the build is ready.
    for (int i = 0; i < 1000 && !updater->updateReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(updater->updateReady());
    const auto before = std::chrono::steady_clock::now();
    // With a period of 20 ms the thread may be asleep or in the middle of a check here; destroying
    // the updater has to end it in either state.
    updater.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}

// Between its checks the thread sleeps until the next one is due or it is
// told to stop, without waking to look at a flag; the stop ends even a ten
// minutes' pause at once.
TEST_F(UpdaterSuite, BetweenChecksTheThreadSleepsThroughUntilAStopWakesIt) {
    vek::AppUpdater::Settings s = settings();
    // Ten minutes, 600000 ms, is far longer than the test runs, so a second check could come only
    // from a wrong wake-up.
    s.checkPeriodMs = 10 * 60 * 1000;
    auto updater = std::make_unique<vek::AppUpdater>(s);
    // Build 138 is no update, so the first check ends after its one version request and the thread
    // goes into its pause.
    publish("138", signedList("prog", recorder(), 138), "prog", recorder());
    updater->start();
    for (int i = 0; i < 1000 && server->count("/files/ver.html") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server->count("/files/ver.html"), 1);
    // The thread is looked up by its name, so renaming it in the updater breaks this test.
    const std::optional<pid_t> thread = thread_wakeups::awaitThread("updater");
    ASSERT_TRUE(thread);
    EXPECT_TRUE(thread_wakeups::sleepsThrough(*thread, std::chrono::milliseconds(100)));
    updater->requestStop();
    // The release finds the thread ended (or ending), not in its pause.
    updater.reset();
    // Still one request: being woken by the stop does not lead to one more check.
    EXPECT_EQ(server->count("/files/ver.html"), 1);
}

}  // namespace
