// The command line and the configuration scripts, over real files in a
// temporary folder mounted on the root file system.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <span>
#include <stdexcept>
#include <vector>

#include "base/sealed_chunks.h"
#include "base/block_decipher.h"
#include "base/config_scripts.h"
#include "base/logging.h"
#include "base/vek_params.h"
#include "engine/fs/file.h"
#include "params_test_support.h"
#include "tests/support/source_dir.h"

namespace {

using params_test::countOf;
using params_test::StdoutCapture;
using params_test::TempFolder;
using params_test::testSettings;

// Every script of the fixtures appends its tag to the global `order`.
std::string appending(const std::string& tag) { return "order = (order or '') .. '" + tag + ";'\n"; }

// A ".z" file as the enciphering tool makes it: the script, blanks up to a
// multiple of 8 with the end marker last, enciphered with the ".z" key set.
std::string enciphered(const std::string& script, const base::BlockCipherParams& key, const std::string& marker) {
    std::string text = script + "\n";
    while ((text.size() + marker.size()) % 8 != 0)
        text += ' ';
    text += marker;
    base::blockEncipher(std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()), text.size()), key);
    return text;
}

// The precompiled form of a chunk, as luac would write it.
std::string binaryChunk(const char* source) {
    lua_State* L = luaL_newstate();
    std::string bytes;
    if (luaL_loadstring(L, source) == LUA_OK) {
        lua_dump(
            L,
            [](lua_State*, const void* p, size_t size, void* out) {
                static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
                return 0;
            },
            &bytes, 0);
    }
    lua_close(L);
    return bytes;
}

class ConfigLoading : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static std::once_flag once;
        std::call_once(once, [] { base::logging::setUp(); });
    }
    void SetUp() override {
        files.setPath(folder.path().string().c_str());
        engine::file::mount(&files);
    }
    void TearDown() override {
        engine::file::unmount(&files);
        base::VekParams::setDownloadHooks({});
    }

    // Parses the arguments into the store; the callback counts its calls.
    void parse(base::VekParams& params, std::vector<const char*> args) {
        args.insert(args.begin(), "quva");
        params.parse(static_cast<int>(args.size()), args.data(), [this] { ++callbacks; });
    }

    TempFolder folder;
    engine::file::STDFileSystem files{true};
    base::VekParams params{testSettings()};
    int callbacks = 0;
};

TEST(CommandLine, EveryArgumentIsFollowedByOneSpace) {
    struct Case {
        std::vector<const char*> args;
        std::string text;
    };
    const Case cases[] = {
        {{"quva"}, ""},
        {{"quva", "a=1", "b=2"}, "a=1 b=2 "},
        {{"quva", "cfg='config'", "screenW=800"}, "cfg='config' screenW=800 "},
        {{"quva", "s='two words'"}, "s='two words' "},
        // What the updater starts a new build with: its mark, then the old
        // build's argument text as one argument.
        {{"quva", ".", "cfg='config' screenW=800 "}, "cfg='config' screenW=800  "},
        {{"quva", "."}, ""},
        {{"quva", "a=1", "."}, "a=1 . "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base::commandLineText(static_cast<int>(c.args.size()), c.args.data()), c.text);
    EXPECT_EQ(base::commandLineText(0, nullptr), "");
}

TEST_F(ConfigLoading, CommandLineRunsFirstAndIsKeptFromTheFirstParse) {
    folder.write("config.html", appending("main"));
    parse(params, {"order='cmd;'", "screenW=800"});
    EXPECT_EQ(params.getString("order"), "cmd;main;");
    EXPECT_EQ(params.getInt("screenW", 0), 800);
    EXPECT_EQ(params.getArgs(), "order='cmd;' screenW=800 ");
    parse(params, {"screenW=1024"});
    EXPECT_EQ(params.getInt("screenW", 0), 1024);
    EXPECT_EQ(params.getArgs(), "order='cmd;' screenW=800 ");
    EXPECT_EQ(callbacks, 2);
    EXPECT_FALSE(params.isLoading());
}

TEST_F(ConfigLoading, LocalVariantsRunInTheirOrder) {
    struct Case {
        std::vector<std::string> files;
        std::string order;
    };
    const Case cases[] = {
        {{}, "main;"},
        {{"config.local.lua"}, "lua;main;"},
        {{"config.local", "config.local.lua"}, "plain;main;"},
        {{"config.local", "config.local.user", "config.local.z"}, "plain;user;z;main;"},
        {{"config.local.lua", "config.local.user"}, "lua;user;main;"},
        {{"config.local.user"}, "user;main;"},
        {{"config.local.z"}, "z;main;"},
    };
    const base::ParamsSettings settings = testSettings();
    const std::map<std::string, std::string> sources = {
        {"config.local", appending("plain")},
        {"config.local.lua", appending("lua")},
        {"config.local.user", appending("user")},
        {"config.local.z", enciphered(appending("z"), settings.zCipher, settings.zEndMarker)},
    };
    for (const Case& c : cases) {
        TempFolder each;
        engine::file::STDFileSystem eachFiles(true);
        eachFiles.setPath(each.path().string().c_str());
        engine::file::mount(&eachFiles);
        each.write("config.html", appending("main"));
        for (const std::string& name : c.files)
            each.write(name, sources.at(name));
        base::VekParams store{settings};
        store.loadConfig("", [] {});
        engine::file::unmount(&eachFiles);
        EXPECT_EQ(store.getString("order"), c.order) << c.files.size() << " files, first "
                                                    << (c.files.empty() ? "" : c.files[0]);
    }
}

TEST_F(ConfigLoading, ApplicationConfigurationRunsAfterTheLocalOne) {
    folder.write("config.local", appending("local"));
    folder.write("app.lua", appending("app"));
    folder.write("config.html", appending("main"));
    parse(params, {"cfg_app='app'"});
    EXPECT_EQ(params.getString("order"), "local;app;main;");
}

TEST_F(ConfigLoading, EmptyLocalNameSkipsEveryLocalFile) {
    folder.write("config.local", appending("plain"));
    folder.write("config.local.user", appending("user"));
    folder.write("config.html", appending("main"));
    parse(params, {"cfg_local=''"});
    EXPECT_EQ(params.getString("order"), "main;");
}

TEST_F(ConfigLoading, OtherLocalNameIsUsed) {
    folder.write("site.lua", appending("site"));
    folder.write("site.user", appending("user"));
    folder.write("config.local", appending("default"));
    folder.write("config.html", appending("main"));
    parse(params, {"cfg_local='site'"});
    EXPECT_EQ(params.getString("order"), "site;user;main;");
}

TEST_F(ConfigLoading, MainConfigurationName) {
    struct Case {
        std::vector<const char*> args;
        std::string ran;
        std::string currentConfig;
    };
    const Case cases[] = {
        {{}, "config", "config"},
        {{"top_screen_server='yes'"}, "config-2", "config-2"},
        {{"top_screen_server='yes'", "cfg='mine'"}, "mine", "mine"},
        {{"cfg='mine'", "current_config='kept'"}, "mine", "kept"},
        {{"top_screen_server=''"}, "config", "config"},
    };
    for (const char* name : {"config", "config-2", "mine"})
        folder.write(std::string(name) + ".html", std::string("ran = '") + name + "'");
    for (const Case& c : cases) {
        base::VekParams store{testSettings()};
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "quva");
        store.parse(static_cast<int>(args.size()), args.data(), [] {});
        EXPECT_EQ(store.getString("ran"), c.ran);
        EXPECT_EQ(store.getString("current_config"), c.currentConfig);
    }
}

TEST_F(ConfigLoading, ByteOrderMarkIsIgnored) {
    folder.write("config.local", "\xEF\xBB\xBFmarked = true");
    folder.write("config.html", "\xEF\xBB\xBF" + appending("main"));
    parse(params, {});
    EXPECT_TRUE(params.getBool("marked", false));
    EXPECT_EQ(params.getString("order"), "main;");
}

TEST_F(ConfigLoading, EncipheredFileRunsAndEmptyOneIsAnEmptyScript) {
    const base::ParamsSettings s = testSettings();
    folder.write("config.local.z", enciphered("secret = 'kept'\nlevel = 3", s.zCipher, s.zEndMarker));
    folder.write("config.html", "");
    parse(params, {});
    EXPECT_EQ(params.getString("secret"), "kept");
    EXPECT_EQ(params.getInt("level", 0), 3);

    folder.write("config.local.z", "");
    base::VekParams empty{testSettings()};
    EXPECT_NO_THROW(empty.loadConfig("", [] {}));
}

// A configuration's own load, loadfile and dofile take a binary chunk by
// the rule of every script world (a dump string.dump gave in this run), and
// no native library is reachable from it: a downloaded configuration runs
// no code that Lua's compiler did not make.
TEST_F(ConfigLoading, AConfigurationLoadsOnlySealedDumpsAndNoNativeLibrary) {
    folder.write("config.html",
                 "local dumped = string.dump(function() return 7 end)\n"
                 "seven = load(dumped, 'dump', 'b')()\n"
                 "unsealed = select(2, load(dumped:sub(1, -9)))\n"
                 "textInB = select(2, load('return 1', 'text', 'b'))\n"
                 "native = select(2, pcall(package.loadlib, 'libc.so.6', 'abort'))\n");
    parse(params, {});
    EXPECT_EQ(params.getInt("seven", 0), 7);
    EXPECT_EQ(params.getString("unsealed"), base::kUnsealedChunk);
    EXPECT_EQ(params.getString("textInB"), "attempt to load a text chunk (mode is 'b')");
    EXPECT_EQ(params.getString("native"), "package.loadlib: no native library can be loaded in a script world");
}

TEST_F(ConfigLoading, BrokenFilesGiveClearErrors) {
    const base::ParamsSettings s = testSettings();
    base::BlockCipherParams otherKey = s.zCipher;
    otherKey.constants[5] ^= 0x100;
    struct Case {
        const char* label;
        std::string file;
        std::string bytes;
        std::string error;  // part of the exception text
        std::string log;    // part of what was logged
    };
    const Case cases[] = {
        {"syntax", "config.local", "x = = 1", "[string \"/config.local\"]:1:",
         "error: load error 1: [string \"/config.local\"]:1:"},
        {"run time", "config.local", "\nlocal t = nil\nlocal v = t.field", "[string \"/config.local\"]:3: attempt to index",
         "error: lua call error: '/config.local'"},
        {"traceback", "config.local", "error('stopped')", "stack traceback:", "lua call error"},
        {"binary", "config.local", binaryChunk("x = 1"), "attempt to load a binary chunk", "error: load error 1:"},
        {"z 12 bytes", "config.local.z", "0123456789ab", "bad file content",
         "can't use configuration script '/config.local.z': bad file content"},
        {"z no marker", "config.local.z", enciphered("x = 1", s.zCipher, "    "), "bad file content", "bad file content"},
        {"z other key", "config.local.z", enciphered("x = 1", otherKey, s.zEndMarker), "bad file content",
         "bad file content"},
        {"binary z", "config.local.z", enciphered(binaryChunk("x = 1"), s.zCipher, s.zEndMarker),
         "attempt to load a binary chunk", "error: load error 1:"},
        {"main syntax", "config.html", "main1 = = 'x'", "[string \"/config.html\"]:1:",
         "error: load error 1: [string \"/config.html\"]:1:"},
    };
    for (const Case& c : cases) {
        TempFolder each;
        engine::file::STDFileSystem eachFiles(true);
        eachFiles.setPath(each.path().string().c_str());
        engine::file::mount(&eachFiles);
        each.write("config.html", "");
        each.write(c.file, c.bytes);
        base::VekParams store{testSettings()};
        int called = 0;
        StdoutCapture out;
        try {
            store.loadConfig("", [&called] { ++called; });
            ADD_FAILURE() << c.label << ": no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.label << ": " << e.what();
        }
        engine::file::unmount(&eachFiles);
        EXPECT_NE(out.text().find(c.log), std::string::npos) << c.label << ": " << out.text();
        EXPECT_EQ(called, 0) << c.label;
        EXPECT_FALSE(store.isLoading()) << c.label;
    }
}

TEST_F(ConfigLoading, MissingScriptsThatAreRunWithoutExistenceTest) {
    struct Case {
        std::string chunk;
        std::string error;
    };
    const Case cases[] = {
        {"", "file 'config.html' not found"},
        {"cfg_app = 'absent'", "file 'absent.lua' not found"},
    };
    for (const Case& c : cases) {
        base::VekParams store{testSettings()};
        try {
            store.loadConfig(c.chunk, [] {});
            ADD_FAILURE() << c.chunk << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.error);
        }
        EXPECT_FALSE(store.isLoading());
    }
}

TEST_F(ConfigLoading, CommandLineErrorsAreRaisedNotFatal) {
    struct Case {
        std::vector<const char*> args;
        std::string error;
        int compileErrorLines;  // lines "error: load error 1: "
    };
    const Case cases[] = {
        {{"x="}, "command line:1:", 1},
        {{"error('from", "the", "command", "line')"}, "from the command line", 0},
        {{"\x1bLua"}, "binary chunk", 1},
    };
    for (const Case& c : cases) {
        base::VekParams store{testSettings()};
        StdoutCapture out;
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "quva");
        try {
            store.parse(static_cast<int>(args.size()), args.data(), [] {});
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        EXPECT_EQ(countOf(out.text(), "error: load error 1: "), size_t(c.compileErrorLines)) << c.error << ": " << out.text();
    }
}

TEST_F(ConfigLoading, ScriptReaderRefusesNamesWithoutLeadingSlash) {
    std::string text;
    for (const char* name : {"", "config.local"})
        EXPECT_THROW(params.readScript(name, text), std::logic_error) << name;
    folder.write("here.lua", "x = 1");
    EXPECT_TRUE(params.readScript("/here.lua", text));
    EXPECT_EQ(text, "x = 1");
    EXPECT_THROW(params.readScript("/nowhere.lua", text), std::runtime_error);
}

TEST_F(ConfigLoading, MainScriptFollowsTheScreenScale) {
    struct Case {
        std::string settings;
        std::string main;
    };
    const Case cases[] = {
        {"main1 = 'base'", "base"},
        {"main1 = 'base' scale = 1.0", "base"},
        {"main1 = 'base' scale = 0.999", "base"},
        {"main1 = 'base' main1_150 = 'wide' scale = 1.5", "wide"},
        {"main1 = 'base' main1_125 = 'mid' scale = 1.25", "mid"},
        {"main1 = 'base' scale = 1.5", ""},
        {"", ""},
        {"main1 = 'base' scale = 'huge' ", "base"},
        {"main1 = 'base' scale = 1e300", "base"},
    };
    for (const Case& c : cases) {
        folder.write("config.html", c.settings);
        base::VekParams store{testSettings()};
        StdoutCapture quiet;
        store.loadConfig("", [] {});
        EXPECT_EQ(store.getString("main", "unset"), c.main) << c.settings;
        EXPECT_EQ(store.getMainScript(), c.main) << c.settings;
    }
}

TEST_F(ConfigLoading, FirstResolvedMainScriptIsKept) {
    folder.write("config.html", "main1 = first_main");
    parse(params, {"first_main='one'"});
    parse(params, {"first_main='two'"});
    EXPECT_EQ(params.getString("main"), "two");
    EXPECT_EQ(params.getMainScript(), "one");
}

TEST_F(ConfigLoading, LocalLoadEndsBeforeTheCallback) {
    folder.write("config.html", "");
    bool loadingInCallback = true;
    params.loadConfig("", [&] { loadingInCallback = params.isLoading(); });
    EXPECT_FALSE(loadingInCallback);
    EXPECT_FALSE(params.isLoading());
}

// --- remote main configurations through the download seam

class RemoteConfig : public ConfigLoading {
protected:
    static base::ParamsSettings remoteSettings() {
        base::ParamsSettings s = testSettings();
        s.defaultLocation = "https://user:secret@cfg.example/base/";
        return s;
    }
    void SetUp() override {
        ConfigLoading::SetUp();
        base::ConfigDownloadHooks hooks;
        hooks.fetch = [this](const std::string& url, std::function<void(base::ConfigFetchResult)> done) {
            urls.push_back(url);
            pending.push_back(std::move(done));
            if (answer)
                deliver(answer());
        };
        hooks.setWarning = [this](int type, const std::string& text) {
            warnings.push_back(type);
            warningTexts.push_back(text);
        };
        hooks.noCacheQuery = [] { return std::string("?nc=42&token=t0p"); };
        base::VekParams::setDownloadHooks(hooks);
    }
    void deliver(base::ConfigFetchResult result) {
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(std::move(result));
    }
    static base::ConfigFetchResult failure() {
        base::ConfigFetchResult failed{false, "", 7, 404};
        failed.cause = "connection refused";
        return failed;
    }
    static base::ConfigFetchResult success(const std::string& body) { return {true, body, 0, 200}; }

    base::VekParams remote{remoteSettings()};
    std::vector<std::string> urls;
    std::vector<std::function<void(base::ConfigFetchResult)>> pending;
    std::vector<int> warnings;
    std::vector<std::string> warningTexts;
    std::function<base::ConfigFetchResult()> answer;  // answers at once when set
};

TEST_F(RemoteConfig, FourFailuresGiveOneWarningAndOneCallback) {
    answer = [] { return failure(); };
    StdoutCapture out;
    parse(remote, {"main = 'before'"});
    EXPECT_EQ(urls.size(), 4u);
    EXPECT_EQ(urls[0], "https://user:secret@cfg.example/base/config.html?nc=42&token=t0p");
    EXPECT_EQ(countOf(out.text(), ";ERROR;http rx error=7 code=404 url=https://cfg.example/base/config.html "
                                  "reason=connection refused\n"),
              4u)
        << out.text();
    EXPECT_EQ(out.text().find("secret"), std::string::npos);
    EXPECT_EQ(out.text().find("t0p"), std::string::npos);
    EXPECT_EQ(warnings, std::vector<int>{base::kWarningInternet});
    // The last try's cause, in one line and in the warning, without the key.
    const std::string line =
        "the configuration https://cfg.example/base/config.html is not downloaded: connection refused";
    EXPECT_EQ(countOf(out.text(), ";ERROR;" + line + "\n"), 1u) << out.text();
    EXPECT_EQ(warningTexts, std::vector<std::string>{line});
    EXPECT_EQ(remote.downloadFailure(), line);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(remote.isLoading());
    EXPECT_EQ(remote.getString("main"), "before");
}

// A URL the fetcher refuses before any transfer (plain http under the https
// rule) is not tried again: no try can change the answer.
TEST_F(RemoteConfig, ARefusedUrlIsTriedOnceAndItsRefusalIsTheLine) {
    answer = [] {
        base::ConfigFetchResult refused;
        refused.refusal = "plain http is refused";
        return refused;
    };
    StdoutCapture out;
    parse(remote, {});
    EXPECT_EQ(urls.size(), 1u);
    EXPECT_EQ(warningTexts,
              std::vector<std::string>{"the configuration https://cfg.example/base/config.html is not downloaded: "
                                       "plain http is refused"});
    EXPECT_EQ(countOf(out.text(), "http rx error="), 0u) << out.text();
}

TEST_F(RemoteConfig, DownloadedConfigurationRunsAfterRetries) {
    int calls = 0;
    answer = [&calls] { return ++calls < 3 ? failure() : success("main1 = 'remote_main'"); };
    StdoutCapture out;
    parse(remote, {});
    EXPECT_EQ(urls.size(), 3u);
    EXPECT_EQ(countOf(out.text(), "http rx error="), 2u);
    EXPECT_EQ(remote.getString("main"), "remote_main");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(remote.isLoading());
}

TEST_F(RemoteConfig, EmptyAnswerIsNotRun) {
    answer = [] { return success(""); };
    StdoutCapture out;
    parse(remote, {"main = 'before'"});
    EXPECT_NE(out.text().find(
                  ";ERROR;the configuration https://cfg.example/base/config.html is not downloaded: an empty answer\n"),
              std::string::npos)
        << out.text();
    EXPECT_EQ(warnings, std::vector<int>{base::kWarningRxData});
    EXPECT_EQ(remote.getString("main"), "before");
    EXPECT_EQ(callbacks, 1);
}

TEST_F(RemoteConfig, LoadingLastsUntilTheAnswerArrives) {
    parse(remote, {});
    EXPECT_TRUE(remote.isLoading());
    EXPECT_EQ(callbacks, 0);
    deliver(success("main1 = 'late'"));
    EXPECT_FALSE(remote.isLoading());
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(remote.getString("main"), "late");
}

TEST_F(RemoteConfig, FailingDownloadedConfigurationStillEndsTheLoad) {
    parse(remote, {});
    StdoutCapture quiet;
    for (int i = 0; i < 4; ++i)
        EXPECT_NO_THROW(deliver(success("error('bad remote')")));
    EXPECT_FALSE(remote.isLoading());
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(remote.downloadFailure(), "the configuration https://cfg.example/base/config.html is not downloaded: "
                                        "the configuration does not run: [string \"/config.html\"]:1: bad remote");
}

TEST_F(RemoteConfig, AnswersForAStoreThatIsGoneOrAReplacedDownloadAreDropped) {
    {
        base::VekParams shortLived{remoteSettings()};
        shortLived.loadConfig("", [] {});
    }
    deliver(success("x = 1"));  // must not touch the destroyed store

    parse(remote, {});
    parse(remote, {});
    ASSERT_EQ(pending.size(), 2u);
    deliver(success("which = 'first'"));
    EXPECT_FALSE(remote.has("which"));
    EXPECT_TRUE(remote.isLoading());
    deliver(success("which = 'second'"));
    EXPECT_EQ(remote.getString("which"), "second");
    EXPECT_EQ(callbacks, 1);
}

TEST_F(RemoteConfig, OnlyLocalConfigNamesAreReadFromFilesInRemoteMode) {
    folder.write("mine", "mine_ran = true");
    folder.write("config.local", "local_ran = true");
    folder.write("local_only.html", "main1 = 'from file'");
    answer = [] { return failure(); };
    StdoutCapture quiet;
    base::VekParams first{remoteSettings()};
    first.loadConfig("cfg_local = 'mine'", [] {});
    EXPECT_FALSE(first.has("mine_ran"));  // found by the existence test, run as an empty chunk

    base::VekParams second{remoteSettings()};
    urls.clear();
    second.loadConfig("cfg = 'local_only'", [] {});
    EXPECT_TRUE(second.getBool("local_ran", false));
    EXPECT_EQ(second.getString("main"), "from file");
    EXPECT_TRUE(urls.empty());
}

TEST_F(RemoteConfig, WithoutDownloaderTheLoadSaysItIsNotAvailable) {
    base::VekParams::setDownloadHooks({});
    StdoutCapture out;
    parse(remote, {"main = 'before'"});
    EXPECT_NE(out.text().find("error: configuration '/config.html' is on a remote server, but downloading "
                              "configurations is not available in this build"),
              std::string::npos)
        << out.text();
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(remote.isLoading());
    EXPECT_EQ(remote.getString("main"), "before");
}

TEST_F(RemoteConfig, CallbackMayStartTheNextLoad) {
    folder.write("local_first.html", "");
    // A local load whose callback starts a remote one, whose callback starts another.
    int remoteCallbacks = 0;
    remote.loadConfig("cfg = 'local_first'", [&] {
        remote.loadConfig("cfg = 'config'", [&] {
            ++remoteCallbacks;
            if (remoteCallbacks == 1)
                remote.loadConfig("", [&] { ++remoteCallbacks; });
        });
    });
    EXPECT_TRUE(remote.isLoading());
    deliver(success("x = 1"));
    EXPECT_TRUE(remote.isLoading());
    deliver(success("x = 2"));
    EXPECT_FALSE(remote.isLoading());
    EXPECT_EQ(remoteCallbacks, 2);
}

TEST_F(RemoteConfig, SwitchedStoreLivesUntilItsDownloadEnds) {
    std::shared_ptr<base::VekParams> loaded;
    std::weak_ptr<base::VekParams> watched =
        remote.loadSwitchedConfig("next", "data", [&loaded](const std::shared_ptr<base::VekParams>& s) { loaded = s; });
    ASSERT_FALSE(watched.expired());  // held by its pending completion alone
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], "https://user:secret@cfg.example/base/next.html?nc=42&token=t0p");
    deliver(success("main1 = 'next_main'"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getString("main"), "next_main");
    EXPECT_EQ(loaded->getString("scriptPar"), "data");
    loaded.reset();
    EXPECT_TRUE(watched.expired());
}

// Every store the run makes after its start (a switch, a load of the start
// configuration again) finds its configuration where the start did, and
// with the settings of the start's command line, however the base location
// was given; a config.local changed since does not move it.
TEST_F(RemoteConfig, LaterStoresTakeTheRunsLocationAndCommandLine) {
    struct Case {
        std::string way;
        std::vector<const char*> args;
        std::string local;
    };
    const Case cases[] = {
        {"the command line", {"t_location = 'https://given.example/run/'", "scale = 1.5"}, ""},
        {"config.local", {"scale = 1.5"}, "t_location = 'https://given.example/run/'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        urls.clear();
        folder.write("config.local", c.local);
        answer = [] { return success("main1 = 'game' main1_150 = 'game at 1.5'"); };
        base::VekParams start{remoteSettings()};
        parse(start, c.args);
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(urls[0], "https://given.example/run/config.html?nc=42&token=t0p");
        // Edited after the start: the run keeps the place it started with.
        folder.write("config.local", "t_location = 'https://elsewhere.example/'\n");
        std::vector<std::shared_ptr<base::VekParams>> loaded;
        const auto keep = [&loaded](const std::shared_ptr<base::VekParams>& s) { loaded.push_back(s); };
        start.loadSwitchedConfig("lobby", "", keep);
        start.loadAgain(keep);
        ASSERT_EQ(urls.size(), 3u);
        EXPECT_EQ(urls[1], "https://given.example/run/lobby.html?nc=42&token=t0p");
        EXPECT_EQ(urls[2], "https://given.example/run/config.html?nc=42&token=t0p");
        ASSERT_EQ(loaded.size(), 2u);
        // The screen scale of the command line chooses the main script in each.
        EXPECT_EQ(start.getString("main"), "game at 1.5");
        for (const auto& store : loaded) {
            EXPECT_EQ(store->getString("main"), "game at 1.5");
            EXPECT_EQ(store->runSettings().locations.front().location, "https://given.example/run");
        }
        EXPECT_EQ(loaded[0]->getString("cfg"), "lobby");
    }
}

// An answer that is no configuration is the server away: each one a failed
// try of the four, none run, the last one's cause the line and the warning.
TEST_F(RemoteConfig, AnAnswerThatIsNoConfigurationIsAFailedTry) {
    struct Case {
        std::string what;
        std::string body;
        std::string cause;
    };
    const Case cases[] = {
        {"empty", "", "an empty answer"},
        {"a proxy's page", "<html>\n<head><title>502 Bad Gateway</title></head>\n",
         "the answer is not a configuration: it starts with '<html>'"},
        {"a page after blanks", "\n  <!DOCTYPE html><html>", "the answer is not a configuration: it starts with '<!DOCTYPE html>'"},
        {"random bytes", std::string("ab\x00\x9c\x01zz", 7), "the answer is not a configuration: it starts with 'ab\\x00\\x9c\\x01zz'"},
        {"a precompiled chunk", binaryChunk("x = 1"), "the answer is not a configuration: it starts with '\\x1bLua"},
        {"blanks only", " \r\n\t\n", "an empty answer"},
        {"a plain text page", "Service Temporarily Unavailable\n",
         "the configuration does not run: [string \"/config.html\"]:1: syntax error near 'Temporarily'"},
        {"JSON", "{\"main1\": \"/game/main\"}\n",
         "the configuration does not run: [string \"/config.html\"]:1: unexpected symbol near '{'"},
        {"a script that fails as it runs", "main1 = '/game/main'\nerror('half deployed')\n",
         "the configuration does not run: [string \"/config.html\"]:2: half deployed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        urls.clear();
        warnings.clear();
        warningTexts.clear();
        answer = [&c] { return success(c.body); };
        StdoutCapture out;
        base::VekParams store{remoteSettings()};
        int done = 0;
        store.loadConfig("main = 'before'", [&done] { ++done; });
        EXPECT_EQ(urls.size(), 4u);
        EXPECT_EQ(countOf(out.text(), ";ERROR;http rx error=0 code=200 url=https://cfg.example/base/config.html reason=" +
                                          c.cause),
                  4u)
            << out.text();
        const std::string line = "the configuration https://cfg.example/base/config.html is not downloaded: " + c.cause;
        EXPECT_EQ(countOf(out.text(), ";ERROR;" + line), 1u) << out.text();
        ASSERT_EQ(warningTexts.size(), 1u);
        EXPECT_EQ(warningTexts[0].substr(0, line.size()), line);
        EXPECT_EQ(warnings, std::vector<int>{base::kWarningRxData});
        EXPECT_EQ(store.getString("main"), "before");
        EXPECT_EQ(done, 1);
    }
}

// A base location given both on the command line (a supervisor's command=
// line) and in config.local is config.local's, which runs after it: the
// server asked is that one, and both pages say so.
TEST_F(RemoteConfig, ConfigLocalsLocationWinsOverTheCommandLinesAsThePagesSay) {
    folder.write("config.local", "t_location = 'https://b.example/t/'\n");
    StdoutCapture quiet;
    parse(remote, {"t_location = 'https://a.example/t/'"});
    ASSERT_FALSE(urls.empty());
    EXPECT_EQ(urls[0].rfind("https://b.example/t/config.html", 0), 0u) << urls[0];
    const auto page = [](const char* name) {
        std::ifstream in(test_support::sourceDir() / "docs" / name);
        std::stringstream text;
        text << in.rdbuf();
        return std::regex_replace(text.str(), std::regex(R"(\s+)"), " ");
    };
    EXPECT_NE(page("operator.md").find("Given in both places, `config.local`'s location wins"), std::string::npos);
    EXPECT_NE(page("settings.md").find("in `config.local` is `config.local`'s, since that file runs after the command "
                                       "line"),
              std::string::npos);
}

// A local configuration that does not compile stays the start's error: no
// server can mend it.
TEST_F(RemoteConfig, ALocalConfigurationThatDoesNotCompileStaysTheStartsError) {
    folder.write("config.local", "main1 = = 'x'\n");
    StdoutCapture quiet;
    base::VekParams store{remoteSettings()};
    EXPECT_THROW(store.loadConfig("", [] {}), std::runtime_error);
    EXPECT_TRUE(urls.empty());
}

// The start's load ends at its first failed try, so that the outage shows
// at once; the round's other tries go on behind it, and one that is
// answered is told, not run.
TEST_F(RemoteConfig, TheStartsLoadEndsAtItsFirstFailedTry) {
    StdoutCapture out;
    remote.endLoadAtFirstFailure();
    parse(remote, {"main = 'before'"});
    deliver(failure());
    EXPECT_FALSE(remote.isLoading());
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(warnings, std::vector<int>{base::kWarningInternet});
    EXPECT_TRUE(remote.triesGoOnBehind());
    ASSERT_EQ(pending.size(), 1u);
    deliver(failure());
    // A proxy's plain text behind the page is no answer: the tries go on.
    deliver(success("Service Temporarily Unavailable"));
    EXPECT_TRUE(remote.triesGoOnBehind());
    EXPECT_FALSE(remote.takeAnswerBehind());
    deliver(success("main1 = 'late'"));
    EXPECT_FALSE(remote.triesGoOnBehind());
    EXPECT_TRUE(remote.takeAnswerBehind());
    EXPECT_FALSE(remote.takeAnswerBehind());
    EXPECT_EQ(remote.getString("main"), "before");
    EXPECT_EQ(urls.size(), 4u);
    EXPECT_EQ(callbacks, 1);

    // A round that fails to its end says so again, in the warning too.
    base::VekParams again{remoteSettings()};
    again.endLoadAtFirstFailure();
    warnings.clear();
    again.loadConfig("", [] {});
    for (int i = 0; i < 4; ++i)
        deliver(failure());
    EXPECT_FALSE(again.triesGoOnBehind());
    EXPECT_FALSE(again.takeAnswerBehind());
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(pending.empty());

    // A try still under way when the host's patience ends: the load ends
    // with the host's cause, and the try goes on behind it.
    base::VekParams waiting{remoteSettings()};
    EXPECT_FALSE(waiting.endLoadWhileItsTriesGoOn("no answer yet"));
    waiting.endLoadAtFirstFailure();
    waiting.loadConfig("", [] {});
    warningTexts.clear();
    EXPECT_TRUE(waiting.endLoadWhileItsTriesGoOn("no answer yet"));
    EXPECT_FALSE(waiting.endLoadWhileItsTriesGoOn("no answer yet"));
    EXPECT_FALSE(waiting.isLoading());
    EXPECT_EQ(warningTexts,
              std::vector<std::string>{"the configuration https://cfg.example/base/config.html is not downloaded: "
                                       "no answer yet"});
    ASSERT_EQ(pending.size(), 1u);
    deliver(success("main1 = 'late'"));
    EXPECT_TRUE(waiting.takeAnswerBehind());
}

// A load that ended without its configuration starts again as a new round
// of tries of the same configuration (a start whose server flaps); one that
// was answered or is under way does not.
TEST_F(RemoteConfig, ALoadThatEndedWithoutItsConfigurationStartsAgain) {
    StdoutCapture quiet;
    remote.endLoadAtFirstFailure();
    EXPECT_FALSE(remote.loadMainConfigurationAgain()) << "nothing was asked yet";
    parse(remote, {"main = 'before'"});
    EXPECT_FALSE(remote.loadMainConfigurationAgain()) << "under way";
    deliver(failure());
    ASSERT_FALSE(remote.isLoading());
    urls.clear();
    EXPECT_TRUE(remote.loadMainConfigurationAgain());
    EXPECT_TRUE(remote.isLoading());
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0].find("https://user:secret@cfg.example/base/config.html"), 0u) << urls[0];
    // The first round's try behind the page is dropped; the new one counts.
    deliver(success("main1 = 'stale'"));
    EXPECT_TRUE(remote.isLoading());
    deliver(success("main1 = 'again'"));
    EXPECT_FALSE(remote.isLoading());
    EXPECT_EQ(remote.getString("main"), "again");
    EXPECT_TRUE(remote.downloadFailure().empty());
    EXPECT_FALSE(remote.loadMainConfigurationAgain()) << "answered";
}

TEST(UrlForLog, DropsUserInformationQueryAndFragment) {
    struct Case {
        std::string url;
        std::string logged;
    };
    const Case cases[] = {
        {"https://cfg.example/base/config.html", "https://cfg.example/base/config.html"},
        {"https://u:p@cfg.example/a?x=1", "https://cfg.example/a"},
        {"http://u@h.example#frag", "http://h.example"},
        {"https://h.example/path@with-at", "https://h.example/path@with-at"},
        {"plain/name?q", "plain/name"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base::urlForLog(c.url), c.logged) << c.url;
}

// --- the configuration switch

TEST_F(ConfigLoading, SwitchRefusesNamesThatLeaveTheFolder) {
    const std::string names[] = {"a/b", "/config", "a\\b", "..", "x..y", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        EXPECT_THROW(params.loadSwitchedConfig(name, "", [](const auto&) {}), std::invalid_argument) << name;
        EXPECT_FALSE(base::VekParams::isAcceptableConfigName(name)) << name;
    }
}

TEST_F(ConfigLoading, SwitchSetsTheNameAsAValueNeverAsCode) {
    const std::string name = "q' injected = true x='";
    folder.write(name + ".html", "main1 = 'switched'");
    std::shared_ptr<base::VekParams> loaded;
    auto store = params.loadSwitchedConfig(name, std::string("run\0data", 8),
                                           [&loaded](const std::shared_ptr<base::VekParams>& s) { loaded = s; });
    ASSERT_EQ(loaded, store);
    EXPECT_EQ(store->getString("cfg"), name);
    EXPECT_EQ(store->getString("current_config"), name);
    EXPECT_EQ(store->getString("scriptPar"), std::string("run\0data", 8));
    EXPECT_FALSE(store->has("injected"));
    EXPECT_EQ(store->getString("main"), "switched");
    EXPECT_FALSE(params.has("main"));
}

}  // namespace
