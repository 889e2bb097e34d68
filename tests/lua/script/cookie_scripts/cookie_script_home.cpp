// Gives every oxy.Cookie script its own terminal: a fresh private HOME with
// the writable folder mounted in it and a new process-wide cookie store,
// made before the script's world and dropped after it.
#include <gtest/gtest.h>

#include <memory>

#include "lua/script/cookie_lua.h"
#include "script/cookie_store.h"
#include "tests/script/cookie_home.h"

namespace {

class FreshCookieStore : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        _home = std::make_unique<cookie_test::PinnedHome>();
        script::VekCookie::setInstance(std::make_shared<script::VekCookie>());
    }
    void OnTestEnd(const testing::TestInfo&) override {
        script::VekCookie::setInstance(nullptr);
        _home.reset();
    }

private:
    std::unique_ptr<cookie_test::PinnedHome> _home;
};

// Listeners may be added before the tests run; gtest owns and deletes it.
const bool kInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshCookieStore);
    return true;
}();

}  // namespace
