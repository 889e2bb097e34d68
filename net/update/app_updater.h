#pragma once
// The terminal updates its own program. A background thread asks the update
// server every ten minutes for the newest build number of this platform
// ("ver.html" in the remote folder); when it is newer than the running
// build, the thread fetches the signed list ("sign.html") and the program
// file it names, checks the signature, the size and the SHA-256 digest, and
// stages both in the staging folder; only then is the ready flag raised.
// Nothing is started by the thread: the next start-up, or a script's
// oxy.appTryStartUpdate, finds the staged build, checks it once more and
// starts it as a new process, at most once per process, and never waits
// for it: the new build waits for this process to hand the terminal over
// (started_build.h).
//
// The program is written to a temporary file beside its place as it
// arrives, never held whole, and a download stops at the first byte past the
// listed size; the program is renamed into place and the list written after
// it, so that a cut download stages neither. Every step is one log line
// with the build number: found, downloaded, staged, refused (and why),
// started.
//
// The staging folder holds "sign.html" (the exact bytes served) and the
// program file under the list's name. A list for an older build goes with
// its file when a newer build is announced; a list that fails its checks is
// deleted when read; a file whose size or digest is wrong is deleted.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/update_service.h"
#include "engine/core/stop_flag.h"
#include "engine/http/http_request_task.h"
#include "net/update/sign_list.h"
#include "net/update/started_build.h"

namespace vek {

class AppUpdater : public base::UpdateService {
public:
    struct Settings {
        // The remote folder, a URL ending in "/"; empty: no checks at all.
        std::string remoteFolder;
        // A build is code, as configurations and bundles are: it comes only
        // over verified https unless plain http is allowed (the
        // `allow_plain_http` setting), which holds for redirects too.
        bool allowPlainHttp = false;
        // The staging folder's host path (no "/" at the end).
        std::string stagingFolder;
        int32_t platformId = 3;
        int32_t platformVariant = 1;
        int32_t programBuild = 138;
        // DER public key of the update server's signatures.
        std::string publicKey;
        // This process ends with a started update instead of before it
        // (engine::process::followsItsUpdate, which also follows without
        // it under a supervisor or as a followed build); without, the
        // update also receives the running process's argument text.
        bool waitUpdate = false;
        std::string argumentText;
        // Pause after each check, in ms.
        int32_t checkPeriodMs = 600000;
        // A query suffix that bypasses caches (the "ver.html" and list fetches).
        std::function<std::string()> noCacheQuery;
    };

    explicit AppUpdater(Settings settings);
    // Stops and joins the thread; a transfer under way is abandoned.
    ~AppUpdater() override;
    AppUpdater(const AppUpdater&) = delete;
    AppUpdater& operator=(const AppUpdater&) = delete;

    // Starts the thread ("updater"); once.
    void start();
    // Tells the thread to end: its pause between checks and a transfer
    // under way end at once. The destructor joins it.
    void requestStop();

    bool updateReady() override { return _ready.load(); }
    // Starts a verified staged build (see startVerifiedProgram); false when
    // there is none or it cannot be started. Once one was started, every
    // later call is true and starts nothing, unless it died while it
    // waited (said when it died): then the next call starts it again. Main
    // thread.
    bool tryStartUpdate() override;
    // The build that tryStartUpdate started, or null.
    const std::shared_ptr<StartedBuild>& startedBuild() const { return _started; }

    // One check against the server (the thread's step; tests call it).
    void checkForUpdate();
    // The host path of a verified staged program newer than the running
    // build, or the empty text.
    std::string findStagedUpdate();

    const Settings& settings() const { return _settings; }

private:
    void run();
    // How a GET ended: done, or not with `failure` saying why; `tooLarge`
    // when the body passed its bound (the transfer was not read on).
    struct TransferEnd {
        bool done = false;
        bool tooLarge = false;
        std::string body;  // the body taken, when no sink was given
    };
    // One GET of at most maxBodyBytes (0: no bound) whose body goes to the
    // sink as it comes, or is kept in the end's body without one.
    TransferEnd transfer(const std::string& url, uint64_t maxBodyBytes, engine::HttpRequestTask::BodySink sink,
                         std::string& failure);
    // A small text of the update folder ("ver.html", "sign.html"), bounded.
    std::optional<std::string> fetchText(const std::string& url, std::string& failure);
    // The staged list, checked; a local list that fails its checks is deleted.
    std::optional<SignInfo> readLocalList();
    // Why a downloaded or local list is refused (platform, name, key,
    // signature), or the empty text when it holds.
    std::string listRefusal(const SignInfo& info) const;
    // The staged file matches the list.
    bool verifyFiles(const SignInfo& info);
    // Downloads the list's program into the staging folder and stages it
    // with the list: both, or neither. A build staged before (`replaced`)
    // stays until this one is staged whole, and then goes.
    void stage(const SignInfo& list, const std::string& listText, const std::optional<SignInfo>& replaced);
    // Deletes the staged list and its program, saying so with `why`.
    void removeStaged(const SignInfo& list, const std::string& why);
    // Why this process may not touch the staging folder (the data folder is
    // another process's to keep, or was handed on); "" when it may. With
    // `say`, a check that has a server to ask logs it, once.
    std::string stagingRefusal(bool say);
    // Why the remote folder is not asked (its scheme: plain http while it is
    // not allowed, or none at all); "" when it may be. Logged once.
    std::string remoteRefusal();
    std::string listPath() const;
    std::string programPath(const SignInfo& info) const;

    Settings _settings;
    // Set by requestStop() and the destructor: the thread, its pause and a
    // check under way end.
    engine::StopFlag _stopping;
    std::atomic<bool> _ready{false};
    // The build last told found (the updater thread's), and the one started.
    int32_t _announced = -1;
    std::shared_ptr<StartedBuild> _started;
    std::atomic<bool> _refusalSaid{false};
    bool _remoteRefusalSaid = false;  // the updater thread's
    // What was said of a ver.html that gives no build number (the thread's).
    std::string _versionProblemSaid;
    std::thread _worker;
};

}  // namespace vek
