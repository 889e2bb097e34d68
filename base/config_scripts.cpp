// The configuration load of the parameter store: the command line, the local,
// application and main configuration scripts, the store's script reader and
// the resolution of the main script.
#include "base/config_scripts.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "base/block_decipher.h"
#include "base/logging.h"
#include "base/vek_params.h"
#include "base/vek_params_state.h"
#include "engine/core/log.h"
#include "engine/fs/file.h"

namespace base {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int kLastDownloadAttempt = 3;

ConfigDownloadHooks& downloadHooks() {
    static ConfigDownloadHooks hooks;
    return hooks;
}

bool endsWith(std::string_view text, std::string_view tail) { return text.ends_with(tail); }

// Ends the loading phase when the scope is left, also by an exception, so
// that a failed load never leaves the store loading forever.
class LoadingScope {
public:
    explicit LoadingScope(bool& loading) : _loading(loading) { _loading = true; }
    ~LoadingScope() {
        if (_armed)
            _loading = false;
    }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;
    // The load goes on after the scope (a download is pending).
    void keep() { _armed = false; }

private:
    bool& _loading;
    bool _armed = true;
};

}  // namespace

std::string commandLineText(int argc, const char* const* argv) {
    std::string text;
    if (!argv)
        return text;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        // An update's new build is started with "." before the old build's
        // argument text; it is the starter's mark, never Lua of its own.
        if (i == 1 && std::string_view(argv[i]) == ".")
            continue;
        text += argv[i];
        text += ' ';
    }
    return text;
}

void VekParams::setDownloadHooks(ConfigDownloadHooks hooks) {
    Lock lock(mutex());
    downloadHooks() = std::move(hooks);
}

bool VekParams::isLocalConfigName(std::string_view name) const {
    for (const std::string& prefix : _settings.localConfigNames)
        if (!prefix.empty() && name.starts_with(prefix))
            return true;
    return false;
}

bool VekParams::isAcceptableConfigName(std::string_view name) {
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

void VekParams::parse(int argc, const char* const* argv, Callback onLoaded) {
    Lock lock(mutex());
    const std::string text = commandLineText(argc, argv);
    if (!_state->argsStored) {
        _state->args = text;
        _state->argsStored = true;
    }
    loadConfig(text, std::move(onLoaded));
}

bool VekParams::readScript(const std::string& name, std::string& text) {
    Lock lock(mutex());
    if (name.empty() || name[0] != '/')
        throw std::logic_error("bad file name");
    const std::string fileName = name.substr(1);
    if (isLocalConfigName(fileName) || isLocalMode()) {
        engine::file::ByteBuffer bytes;
        if (!engine::file::readFile(fileName, bytes, engine::Silent))
            throw std::runtime_error("file '" + fileName + "' not found");
        text.assign(bytes.begin(), bytes.end());
    } else {
        const auto found = _scripts.find(name);
        text = found == _scripts.end() ? std::string() : found->second;
    }
    if (!text.empty() && endsWith(name, ".z")) {
        if (text.size() % 8 != 0)
            throw std::logic_error("bad file content");
        blockDecipher(std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()), text.size()), _settings.zCipher);
        if (!endsWith(text, _settings.zEndMarker))
            throw std::logic_error("bad file content");
    }
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    return true;
}

void VekParams::runScript(const std::string& name) {
    Lock lock(mutex());
    try {
        _state->lua.runScript(name, [this](const std::string& script, std::string& text) {
            return readScript(script, text);
        });
    } catch (const std::logic_error& e) {
        // The reader's own texts do not say which script they are about.
        engine::log::error("can't use configuration script '" + name + "': " + e.what());
        throw;
    }
}

void VekParams::loadConfig(std::string_view chunk, Callback onLoaded) {
    Lock lock(mutex());
    LoadingScope loading(_state->loading);
    _state->lua.runText(chunk, "=command line");

    const std::string local = getString("cfg_local", "config.local");
    if (!local.empty()) {
        if (engine::file::exists(local))
            runScript("/" + local);
        else if (engine::file::exists(local + ".lua"))
            runScript("/" + local + ".lua");
        if (engine::file::exists(local + ".user"))
            runScript("/" + local + ".user");
        if (engine::file::exists(local + ".z"))
            runScript("/" + local + ".z");
    }

    const std::string app = getString("cfg_app", "");
    if (!app.empty())
        runScript("/" + app + ".lua");

    const std::string main = getString("cfg", getString("top_screen_server", "").empty() ? "config" : "config-2");
    if (!has("current_config"))
        setString("current_config", main);

    const std::string_view bare = std::string_view(main).substr(main.starts_with("/") ? 1 : 0);
    const bool localLoad = (!main.empty() && isLocalConfigName(bare)) || isLocalMode();
    if (localLoad) {
        runScript("/" + main + ".html");
        resolveMain();
        // Lowered before the callback, which may itself start another load.
        _state->loading = false;
        loading.keep();
        if (onLoaded)
            onLoaded();
        return;
    }
    _onLoaded = std::move(onLoaded);
    try {
        loadScripts("/" + main + ".html", 0);
    } catch (const std::exception&) {
        _onLoaded = nullptr;
        throw;
    }
    // A download is pending (or has already finished and ended the load).
    loading.keep();
}

std::string VekParams::downloadFailure() const {
    Lock lock(mutex());
    return _state->downloadFailure;
}

void VekParams::finishRemoteLoad() {
    Callback callback = std::move(_onLoaded);
    _onLoaded = nullptr;
    // Lowered after the callback, also when it throws, unless the callback
    // has started another download, whose load then goes on.
    State& state = *_state;
    const unsigned download = state.downloadNumber;
    struct LowerAfter {
        State& state;
        unsigned download;
        ~LowerAfter() {
            if (state.downloadNumber == download)
                state.loading = false;
        }
    } lower{state, download};
    if (callback)
        callback();
}

void VekParams::loadScripts(const std::string& name, int attempt) {
    Lock lock(mutex());
    const ConfigDownloadHooks hooks = downloadHooks();
    const unsigned number = ++_state->downloadNumber;
    if (attempt == 0) {
        _state->triesBehind = false;
        _state->answeredBehind = false;
        _state->mainName = name;
    }
    if (!hooks.fetch) {
        engine::log::error("configuration '" + name +
                           "' is on a remote server, but downloading configurations is not available in this build");
        finishRemoteLoad();
        return;
    }
    std::string url = getHiddenLocation(false, nullptr, 0) + name;
    if (hooks.noCacheQuery)
        url += hooks.noCacheQuery();
    _state->tryUrl = url;
    const std::weak_ptr<int> alive = _state->alive;
    hooks.fetch(url, [this, alive, number, name, attempt, url](ConfigFetchResult result) {
        Lock lock(mutex());
        // The store may be gone, or a newer download may have replaced this one.
        if (alive.expired() || _state->downloadNumber != number)
            return;
        onDownloaded(name, attempt, url, std::move(result));
    });
}

void VekParams::onDownloaded(const std::string& name, int attempt, const std::string& url, ConfigFetchResult result) {
    const ConfigDownloadHooks hooks = downloadHooks();
    State& state = *_state;
    state.tryUrl.clear();
    // An answer of status 200 that is no configuration (none at all, a
    // proxy's page) is the server away as a failed transfer is: tried again,
    // never run.
    if (result.ok && result.cause.empty())
        result.cause = configurationAnswerProblem(result.body);
    bool failed = !result.ok || !result.cause.empty();
    // One that does not compile or does not run is what a proxy, a server
    // half deployed or a mistake on the server sends, and the server can
    // mend it: the server away too, tried again. What it assigned before it
    // failed stays, as a local configuration's does, until one that runs
    // assigns over it.
    if (!failed) {
        _scripts[name] = result.body;
        try {
            // A try behind a load that has ended is not run into the live
            // store: whether it compiles decides whether it is an answer.
            if (state.triesBehind) {
                std::string text;
                readScript(name, text);
                state.lua.compileOnly(text, name);
            } else {
                runScript(name);
            }
        } catch (const std::exception& e) {
            result.cause = configurationRunProblem(e.what());
            failed = true;
        }
    }
    if (!failed && state.triesBehind) {
        // The load has ended without it: the host loads it again.
        state.triesBehind = false;
        state.answeredBehind = true;
        return;
    }
    if (failed) {
        const std::string line = configFailureLine(url, result);
        // A refusal before any transfer is the same at every try.
        const bool triesLeft = result.refusal.empty() && attempt < kLastDownloadAttempt;
        if (result.refusal.empty())
            LOG_ERROR << httpRxErrorLine(result.transferCode, result.httpStatus, urlForLog(url),
                                         result.cause.empty() ? result.transferError : result.cause);
        if (triesLeft && (state.triesBehind || !_endsAtFirstFailure)) {
            loadScripts(name, attempt + 1);
            return;
        }
        // One line that names the cause; the warning carries it to the
        // message page, and the host to standard error.
        state.downloadFailure = line;
        LOG_ERROR << line;
        if (hooks.setWarning)
            hooks.setWarning(result.ok ? kWarningRxData : kWarningInternet, line);
        state.triesBehind = triesLeft;
        const unsigned download = state.downloadNumber;
        finishRemoteLoad();
        // The round's other tries, unless the callback has started a load of its own.
        if (triesLeft && state.downloadNumber == download)
            loadScripts(name, attempt + 1);
        return;
    }
    state.downloadFailure.clear();
    resolveMain();
    finishRemoteLoad();
}

bool VekParams::endLoadWhileItsTriesGoOn(const std::string& cause) {
    Lock lock(mutex());
    State& state = *_state;
    if (!_endsAtFirstFailure || !state.loading || state.triesBehind || state.tryUrl.empty())
        return false;
    ConfigFetchResult waiting;
    waiting.cause = cause;
    state.downloadFailure = configFailureLine(state.tryUrl, waiting);
    LOG_ERROR << state.downloadFailure;
    if (const ConfigDownloadHooks hooks = downloadHooks(); hooks.setWarning)
        hooks.setWarning(kWarningInternet, state.downloadFailure);
    state.triesBehind = true;
    finishRemoteLoad();
    return true;
}

bool VekParams::loadMainConfigurationAgain() {
    Lock lock(mutex());
    State& state = *_state;
    if (state.loading || state.downloadFailure.empty() || state.mainName.empty())
        return false;
    state.loading = true;
    loadScripts(state.mainName, 0);
    return true;
}

bool VekParams::triesGoOnBehind() const {
    Lock lock(mutex());
    return _state->triesBehind;
}

bool VekParams::takeAnswerBehind() {
    Lock lock(mutex());
    return std::exchange(_state->answeredBehind, false);
}

void VekParams::resolveMain() {
    Lock lock(mutex());
    std::string main;
    if (!has("scale")) {
        main = getString("main1", "");
    } else {
        const double scaled = std::trunc(static_cast<double>(getFloat("scale", 1.0f)) * 100.0 + 0.5);
        int percent = 100;
        if (std::isfinite(scaled) && std::fabs(scaled) < 1e9)
            percent = static_cast<int>(scaled);
        else
            engine::log::warning("parameter 'scale' is out of range; the main script of scale 1 is used");
        main = percent == 100 ? getString("main1", "") : getString("main1_" + std::to_string(percent), "");
    }
    setString("main", main);
    if (_mainScript.empty())
        _mainScript = getString("main", "");
}

std::shared_ptr<VekParams> VekParams::loadSwitchedConfig(
    const std::string& name, const std::string& data,
    std::function<void(const std::shared_ptr<VekParams>&)> onLoaded, bool endsAtFirstFailure) {
    if (!isAcceptableConfigName(name))
        throw std::invalid_argument("bad configuration name '" + name + "'");
    Lock lock(mutex());
    const std::shared_ptr<VekParams> store = madeFromThis();
    store->_endsAtFirstFailure = endsAtFirstFailure;
    // The settings the start was given on its command line are the run's,
    // as they are of the configuration the process started with.
    store->_state->lua.runText(store->_state->args, "=command line");
    store->setString("scriptPar", data);
    // A string value, never Lua text made from the name: a quote in the name
    // must not become code.
    store->setString("cfg", name);
    store->loadConfig("", [store, onLoaded = std::move(onLoaded)] {
        if (onLoaded)
            onLoaded(store);
    });
    return store;
}

std::shared_ptr<VekParams> VekParams::loadAgain(
    std::function<void(const std::shared_ptr<VekParams>&)> onLoaded) {
    Lock lock(mutex());
    const std::shared_ptr<VekParams> store = madeFromThis();
    store->loadConfig(store->_state->args, [store, onLoaded = std::move(onLoaded)] {
        if (onLoaded)
            onLoaded(store);
    });
    return store;
}

}  // namespace base
