// Which URLs code (remote configurations and script bundles) may come from,
// and how URLs are shown in the log.
#include <gtest/gtest.h>

#include "base/config_download.h"

namespace {

TEST(CodeUrlPolicy, HttpsAlwaysPlainHttpOnlyWhenAllowed) {
    struct Case {
        const char* url;
        bool strict;   // allowed with plain http refused
        bool relaxed;  // allowed with plain http allowed
    } cases[] = {
        {"https://host/config.html", true, true},
        {"HTTPS://host/x", true, true},
        {"http://host/config.html", false, true},
        {"Http://host/x", false, true},
        {"https://", false, false},
        {"http://", false, false},
        {"ftp://host/x", false, false},
        {"file:///etc/passwd", false, false},
        {"host/config.html", false, false},
        {"", false, false},
        {"httpsx://host", false, false},
        {" https://host", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::isCodeUrlAllowed(c.url, false), c.strict) << c.url;
        EXPECT_EQ(base::isCodeUrlAllowed(c.url, true), c.relaxed) << c.url;
    }
}

TEST(CodeUrlPolicy, LoggedUrlsLoseCredentialsAndQueries) {
    EXPECT_EQ(base::urlForLog("https://user:secret@host:8443/a/b?nc=123#frag"), "https://host:8443/a/b");
    EXPECT_EQ(base::urlForLog("http://host/config.html?nc=5"), "http://host/config.html");
}

}  // namespace
