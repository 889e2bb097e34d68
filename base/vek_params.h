#pragma once
// The parameter store: every setting of the process. The settings are the
// globals of a Lua state that belongs to the store alone; the command line and
// the configuration scripts are Lua chunks run in that state, so a setting is
// whatever they assign. Everything else reads settings through the typed
// getters below, by name or by dotted path ("screen.size.w"), with a default
// for the absent case.
//
// One process-wide recursive mutex guards every store: every operation, on
// any thread, holds it for its whole duration. It is recursive because the
// operations call one another (the configuration load reads and writes
// parameters; the hidden-name getters call has and getString).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "base/config_download.h"
#include "base/params_settings.h"
#include "base/run_settings.h"

namespace base {

// What getType reports of a value.
enum ParamKind : int {
    ParamText = 0,
    ParamBool = 1,
    ParamNumber = 2,  // integer or float
    ParamOther = 3,   // nil, absent, table, function, userdata, thread
};

class VekParams {
public:
    using Callback = std::function<void()>;

    explicit VekParams(ParamsSettings settings = ParamsSettings::builtIn());
    ~VekParams();
    VekParams(const VekParams&) = delete;
    VekParams& operator=(const VekParams&) = delete;

    static std::recursive_mutex& mutex();

    // The process-wide store that every subsystem reads; null before start-up
    // has made it and after the release has dropped it.
    static std::shared_ptr<VekParams> current();
    static void setCurrent(std::shared_ptr<VekParams> store);

    // The window-mode choices of start-up; both false until written.
    void setWindowMode(bool fullScreen, bool borderless);
    bool isFullScreen() const;
    bool isBorderless() const;

    // --- getters: the value is read once and converted; absent gives the default.
    // A value present but of a kind the getter cannot convert (a table where a
    // number is asked, 1.5 where an integer is asked), or a path that cannot be
    // walked (through a number), also gives the default, with one warning line
    // per path and store.

    // True when the path leads to a value that is not nil (false is present).
    bool has(std::string_view path);
    ParamKind getType(std::string_view path);
    // An integer, a float with an integer value or a text Lua converts to an
    // integer, cut to its low 32 bits.
    int32_t getInt(std::string_view path, int32_t defaultValue);
    // A number gives true when not 0 (it must have an integer value); any
    // other value follows Lua truth, so the texts "false" and "0" are true.
    bool getBool(std::string_view path, bool defaultValue);
    // True when the value is present and convertible; only then is `value` written.
    bool getBoolOpt(std::string_view path, bool& value);
    // A number or a numeric text, narrowed to a 32-bit float.
    float getFloat(std::string_view path, float defaultValue);
    // A text unchanged (embedded zero bytes included) or a number in Lua's text form.
    std::string getString(std::string_view path, const std::string& defaultValue = std::string());

    // --- what scripts may read (oxy.getParameter): the value at the path when
    // it is a text, a boolean or a number (narrowed to a 32-bit float, as
    // numbers have always been handed to scripts); nothing for any other
    // value, and nothing for a path that reaches a key setting
    // (base/key_settings.h) by its name or through any table that is the
    // globals table (_G, package.loaded._G, ...).
    using ScriptValue = std::variant<std::string, bool, float>;
    std::optional<ScriptValue> scriptValue(std::string_view path);

    // --- setters: an ordinary Lua assignment. A dotted path must reach
    // existing tables; otherwise nothing is assigned, an error line is written
    // and the result is false.
    bool setString(std::string_view path, std::string_view value);
    bool setBool(std::string_view path, bool value);
    bool setFloat(std::string_view path, float value);

    // Runs a source chunk in the store's state. False when it failed to compile
    // or to run (what it assigned before failing stays assigned; `error`
    // receives the message). A successful run forgets the cached location and
    // URL lists, so that their next use reads the parameters again.
    bool runChunk(std::string_view text, std::string* error = nullptr);

    // The command-line text of the first parse; the reference lives as long as the store.
    const std::string& getArgs() const;
    // True from the start of a configuration load until it has completed.
    bool isLoading() const;
    // The first main script that the main-script resolution produced.
    std::string getMainScript() const;

    // --- parameters whose names are stored scrambled (see ParamsSettings).
    // Index 0 reads the base name N, index i > 0 reads N + "_" + i.
    std::string getHiddenString(unsigned index);
    // Entry `index` of the base-location list, with "/" appended when
    // `withSlash`; `isLocal` (when given) receives whether the entry is a
    // local folder. Beyond the list: the empty text, `isLocal` untouched.
    // Throws std::out_of_range for a location that is empty.
    std::string getHiddenLocation(bool withSlash, bool* isLocal = nullptr, unsigned index = 0);
    // Entry `index` of the URL-template list, or the empty text beyond it.
    std::string getServerUrlTemplate(unsigned index);
    // True when the first base location is a local folder rather than a server.
    bool isLocalMode();
    // The run's record (base/run_settings.h): the one this store was made
    // with when another store made it, else this store's command line and
    // base locations as they are now.
    RunSettings runSettings();

    // --- command line and configuration scripts (config_scripts.cpp).

    // Joins the arguments after the program name, each followed by one space,
    // keeps that text as the command line on the first parse, and loads the
    // configuration with it (loadConfig).
    void parse(int argc, const char* const* argv, Callback onLoaded);
    // Runs the chunk, then the local, application and main configurations. In
    // local mode the callback has run when this returns; in remote mode the
    // download has started. When an error is thrown, loading has ended and the
    // callback is not called.
    void loadConfig(std::string_view chunk, Callback onLoaded);
    // Why the main configuration could not be downloaded from its server
    // (configFailureLine); empty when it was, or is read from a folder.
    std::string downloadFailure() const;
    // Starts one download of the named main configuration (attempt 0 to 3).
    void loadScripts(const std::string& name, int attempt);
    // From now on a remote load ends at its first try that fails, as after
    // its last, so that the host shows the outage at once; the round's
    // other tries go on behind it. One of them that is answered is not run:
    // it is told by answeredBehind, and the configuration is loaded again.
    void endLoadAtFirstFailure() { _endsAtFirstFailure = true; }
    // Ends such a load whose try is still under way, as a failed try would,
    // with `cause` as what failed, the try and the round's others going on
    // behind it: the host's patience with a server that does not answer.
    // False when there is no such load to end.
    bool endLoadWhileItsTriesGoOn(const std::string& cause);
    // True while tries of a load that has ended go on.
    bool triesGoOnBehind() const;
    // True once (then false) when a try behind an ended load was answered
    // with a configuration.
    bool takeAnswerBehind();
    // A remote load that has ended without its main configuration starts
    // again: a new round of tries of the same configuration, loading again
    // until it ends, the earlier round's tries dropped. False (and nothing
    // starts) when the last load was answered, is under way, or downloaded
    // nothing.
    bool loadMainConfigurationAgain();
    // Sets `main` from `main1` or its variant for the screen scale.
    void resolveMain();
    // The store's script reader: the source of a script by its "/" name.
    // Throws std::logic_error("bad file name"), std::runtime_error("file '<name>' not found")
    // or std::logic_error("bad file content").
    bool readScript(const std::string& name, std::string& text);
    // Runs a script of the store's state through readScript.
    void runScript(const std::string& name);

    // The short-lived store of a configuration switch: `cfg` is set to the
    // name as a string value and `scriptPar` to the data, and the named
    // configuration is loaded with this store's settings and the run's
    // record: the start's command line runs first, as it did at the start,
    // and the base locations are the run's. Throws std::invalid_argument for
    // a name that contains "/", "\", ".." or a zero byte. The callback
    // receives the new store when its load has completed. With
    // `endsAtFirstFailure` the load ends at its first failed try, as
    // endLoadAtFirstFailure makes it (a switch the screen waits for).
    std::shared_ptr<VekParams> loadSwitchedConfig(const std::string& name, const std::string& data,
                                                  std::function<void(const std::shared_ptr<VekParams>&)> onLoaded,
                                                  bool endsAtFirstFailure = false);
    static bool isAcceptableConfigName(std::string_view name);
    // A new store of the same settings that loads as this one did at its
    // start: the command line of the first parse, then the configuration
    // scripts, at the run's base locations. The callback receives it when
    // its load has completed.
    std::shared_ptr<VekParams> loadAgain(std::function<void(const std::shared_ptr<VekParams>&)> onLoaded);
    // A configuration of this name is read from the working folder, never
    // downloaded ("config.local...", "local_..."): the message page is one.
    bool isLocalConfigName(std::string_view name) const;

    // The process-wide download seam of remote main configurations.
    static void setDownloadHooks(ConfigDownloadHooks hooks);

    // The settings the store was made with, with the key material that the
    // configuration sets in place of today's values (base/key_settings.h).
    // Throws std::runtime_error for a key setting that is not well formed.
    ParamsSettings settings();

private:
    struct State;

    enum class Access { Named, Hidden };

    // The value at the path, converted, for every getter. Nothing when the
    // path cannot be read, the value is absent (nil) or `convert` (given the
    // store's Lua state with the value on top, and the value's Lua type)
    // returns nothing; the first and the last are warned about, the last as
    // `problem`.
    template <class T, class Convert>
    std::optional<T> read(std::string_view path, Access access, const char* problem, Convert convert);
    int32_t intAt(std::string_view path, int32_t defaultValue, Access access);
    std::string stringAt(std::string_view path, const std::string& defaultValue, Access access);
    bool setValue(std::string_view path, Access access, const std::function<void()>& pushValue);
    void warnOnce(std::string_view path, Access access, const std::string& problem);
    std::string hiddenName(const std::string& base, unsigned index) const;
    void finishRemoteLoad();
    void onDownloaded(const std::string& name, int attempt, const std::string& url, ConfigFetchResult result);

    // A store made from another of the run: the run's record it reads its
    // base locations from. Empty for the start's store.
    std::shared_ptr<VekParams> madeFromThis();
    std::shared_ptr<const RunSettings> _run;
    bool _endsAtFirstFailure = false;

    ParamsSettings _settings;
    bool _fullScreen = false;
    bool _borderless = false;
    std::unique_ptr<State> _state;
    std::string _mainScript;
    std::unordered_map<std::string, std::string> _scripts;
    Callback _onLoaded;
};

}  // namespace base
