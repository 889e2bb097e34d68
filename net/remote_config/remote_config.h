#pragma once
// The terminal's parameters extended from a server. At most once per
// interval (30 s at first, 300 s after a fetch was started, 5 s after a
// failed one) one configuration file is fetched from the configured
// locations; a file that is newer than the one applied, meant for this
// terminal's configuration id, and whose signature holds (config_file.h) is
// run as a chunk in the parameter store and kept in the cache, which is
// applied again when the next one is made. A file that does not pass
// changes nothing; a cached file that does not is deleted.
//
// A reply is bounded (kMaxConfigFileBytes: the transfer ends at the first
// byte past it) and checked on a thread of its own, never in a frame; the
// verdict comes back through a queue that the main thread takes from, and
// only the accepted script runs there. Every refusal and every failed
// transfer is a failed fetch: the next comes 5 s later. A failure is one log
// line with its reason when it is not the one told last (whatever the
// location), so that a casino without the file sees its 404 once, not every
// 6 s; a fetch that goes through after failures says so once. Its settings
// are code: a location over plain http is refused without
// allow_plain_http = true, as the main configuration's is.
//
// Locations are walked a round at a time: the first base location with the
// primary sub-path once, then every remote base location (the first one
// too) with the list sub-path and every entry of the URL list, each twice in
// a row, and over again. The pauses are looked at by the once-a-second frame
// step, so a fetch that fails at once is followed by the next 6 s after it
// started. A first base location that is a local folder means no fetches at
// all.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/object.h"
#include "net/remote_config/config_file.h"

namespace base {
class VekParams;
}

namespace engine {
class Event;
class HttpRequestTask;
}  // namespace engine

namespace vek {

class RemoteConfig {
public:
    struct Settings {
        uint32_t configId = 1;
        // The cache folder's host path.
        std::string cacheFolder;
        std::string fileNamePrefix = "config_";
        std::string fileNameSuffix = ".cfg";
        std::string primarySubPath = "config";
        std::string listSubPath = "config/list";
        base::RemoteConfigCipherParams cipher = base::defaultRemoteConfigCipherParams();
        std::string publicKey;
        // Milliseconds on a monotonic clock (script::getTickMs unless a test gives its own).
        std::function<uint32_t()> tick;
        std::function<std::string()> noCacheQuery;
        // The failure told last, its URL left out ("" after an answer);
        // shared by the instances of one process, so that a new world's
        // does not tell again what the last one told. Null: its own.
        std::shared_ptr<std::string> toldFailure;
    };

    // Applies the cached file, if it passes.
    RemoteConfig(Settings settings, std::shared_ptr<base::VekParams> params);
    // Stops a fetch under way.
    ~RemoteConfig();
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    // Once per frame: the verdict of a checked reply, if one is there; at
    // most once a second, and not while the parameter store loads, the
    // fetch step.
    void frameUpdate();
    // Applies the verdicts the checking thread has handed over (main thread).
    void takeVerdicts();
    // The fetch step itself.
    void tryFetch();

    uint32_t appliedNumber() const;
    bool busy() const;
    std::string fileName() const { return _fileName; }
    // The URL of the last fetch started ("" before the first), and the
    // number of fetches started.
    std::string lastUrl() const;
    uint32_t fetchCount() const;
    std::string cachePath() const;

private:
    // What the checking thread hands to the main thread.
    struct Verdict {
        ConfigVerdict checked;
        std::string reply;
        std::string url;
    };

    void onComplete(engine::Event* event);
    void onError(engine::Event* event);
    // The next location to fetch from, or "" (nothing to fetch now).
    std::string nextLocation();
    std::string primaryLocation();
    // Runs the payload's script; on success the number becomes the applied one.
    bool apply(const ConfigPayload& payload);
    ConfigCheck check() const;
    // A failed fetch: the next one comes after the short interval.
    void failed();
    // Writes the failure's line unless it is the one told last; `line`
    // names the URL, which is not part of the comparison.
    void tellFailure(const std::string& url, const std::string& line);
    // A fetch went through: the failures told are over.
    void tellAnswered(const std::string& url);

    Settings _settings;
    std::shared_ptr<base::VekParams> _params;
    mutable std::recursive_mutex _mutex;
    engine::intrusive_ptr<engine::HttpRequestTask> _task;
    std::string _fileName;
    bool _primaryIsLocal = false;
    uint32_t _appliedNumber = 0;
    bool _busy = false;
    int _sourceMode = 2;
    int _attempts = 0;
    unsigned _sourceIndex = 0;
    uint32_t _intervalSeconds = 30;
    uint32_t _lastRequest = 0;
    uint32_t _lastUpdate = 0;
    uint32_t _fetches = 0;
    // The reply of the fetch under way, bounded.
    // The checking thread of the last reply, and its verdicts.
    std::thread _checker;
    std::mutex _verdictMutex;
    std::deque<Verdict> _verdicts;
    // Held while this object lives: a wake-up queued for the main thread
    // finds it gone after the object was released.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace vek
