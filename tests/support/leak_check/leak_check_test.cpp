// The leak check that ends every test program, against a block of dynamic
// thread-local storage at the place that crashed it: 16 bytes into a page
// (see __asan_default_options in test_main.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "engine/core/address_sanitizer.h"


namespace {

struct ChildRun {
    int status = -1;
    std::string output;
};

// Runs tls_block_at_exit with these sanitizer settings (its results go
// nowhere: it is a case of this program's, not a program of its own).
ChildRun runAtExit(const std::string& asanOptions) {
    const std::string log = testing::TempDir() + "tls_block_at_exit.log";
    const std::string command = "env -u VEK_TEST_RESULTS ASAN_OPTIONS=" + asanOptions + " '" +
                                VEK_TLS_BLOCK_AT_EXIT + "' > '" + log + "' 2>&1";
    ChildRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

const std::string kNoQuarantine = "detect_leaks=1:quarantine_size_mb=0:thread_local_quarantine_size_kb=0";

}  // namespace

TEST(LeakCheckAtExit, ReadsABlockSixteenBytesIntoAPageAndFindsWhatItHolds) {
    if (!VEK_ADDRESS_SANITIZER)
        GTEST_SKIP() << "a build without AddressSanitizer has no leak check";
    const ChildRun run = runAtExit(kNoQuarantine);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("LeakSanitizer"), std::string::npos) << run.output;
}

// What the test main's default keeps away, shown on the same program: if
// this fails, the sanitizer runtime no longer misreads the block and the
// default is no longer needed.
TEST(LeakCheckAtExit, WithTheBlocksInterceptedTheScanCrashesOnTheSameProgram) {
    if (!VEK_ADDRESS_SANITIZER)
        GTEST_SKIP() << "a build without AddressSanitizer has no leak check";
    const ChildRun run = runAtExit(kNoQuarantine + ":intercept_tls_get_addr=1");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Tracer caught signal 11"), std::string::npos) << run.output;
}
