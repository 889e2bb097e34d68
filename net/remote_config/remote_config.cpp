#include "net/remote_config/remote_config.h"

#include <pthread.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>
#include <vector>

#include "base/config_download.h"
#include "base/logging.h"
#include "base/vek_params.h"
#include "engine/fs/data_folder_hold.h"
#include "engine/http/http_request_task.h"
#include "engine/tasks/main_thread_link.h"
#include "net/update/staged_program.h"
#include "script/clock.h"
#include "script/private_file.h"

namespace vek {
namespace {

constexpr uint32_t kFetchedInterval = 300;
constexpr uint32_t kFailedInterval = 5;
constexpr uint32_t kUpdateStepMs = 1000;
constexpr int kAttemptsPerLocation = 2;

}  // namespace

RemoteConfig::RemoteConfig(Settings settings, std::shared_ptr<base::VekParams> params)
    : _settings(std::move(settings)), _params(std::move(params)) {
    if (!_settings.tick)
        _settings.tick = [] { return script::getTickMs(); };
    if (!_settings.toldFailure)
        _settings.toldFailure = std::make_shared<std::string>();
    std::lock_guard lock(_mutex);
    _fileName = _settings.fileNamePrefix + std::to_string(_settings.configId) + _settings.fileNameSuffix;
    _task = engine::HttpRequestTask::create();
    _task->addEventListener(engine::AsyncTask::COMPLETE, engine::EventCallback::member<&RemoteConfig::onComplete>(this));
    _task->addEventListener(engine::AsyncTask::ERROR, engine::EventCallback::member<&RemoteConfig::onError>(this));

    std::string cached;
    const script::private_file::ReadStatus read =
        script::private_file::readBounded(cachePath(), kMaxConfigFileBytes, cached);
    if (read == script::private_file::ReadStatus::Missing || read == script::private_file::ReadStatus::Failed)
        return;
    std::string refusal = "larger than " + std::to_string(kMaxConfigFileBytes) + " bytes";
    if (read == script::private_file::ReadStatus::Ok) {
        const ConfigVerdict verdict = judgeConfigFile(cached, check());
        refusal = verdict.payload ? (apply(*verdict.payload) ? std::string() : "its script fails")
                                  : verdict.refusal.empty() ? "it is no newer" : verdict.refusal;
    }
    if (refusal.empty())
        return;
    // A cache that does not pass is no start-up failure: it goes, unless the
    // data folder is another process's to keep (it may pass for that one).
    if (!engine::file::dataFolderHoldRefusal(cachePath()).empty()) {
        LOG_WARN << "remote configuration: the cached file does not pass and is ignored: " << refusal;
        return;
    }
    LOG_WARN << "remote configuration: the cached file does not pass and is deleted: " << refusal;
    ::unlink(cachePath().c_str());
}

RemoteConfig::~RemoteConfig() {
    {
        std::lock_guard lock(_mutex);
        _task->removeEventListeners(this);
        if (_task->isBusy())
            _task->stop();
    }
    // A check under way ends by itself within a bounded time; its verdict goes.
    if (_checker.joinable())
        _checker.join();
}

std::string RemoteConfig::cachePath() const { return _settings.cacheFolder + "/" + _fileName; }

ConfigCheck RemoteConfig::check() const {
    ConfigCheck c;
    c.appliedNumber = _appliedNumber;
    c.configId = _settings.configId;
    c.cipher = _settings.cipher;
    c.publicKey = _settings.publicKey;
    return c;
}

bool RemoteConfig::apply(const ConfigPayload& payload) {
    if (!_params || !_params->runChunk(payload.script))
        return false;
    _appliedNumber = payload.number;
    return true;
}

uint32_t RemoteConfig::appliedNumber() const {
    std::lock_guard lock(_mutex);
    return _appliedNumber;
}

std::string RemoteConfig::lastUrl() const {
    std::lock_guard lock(_mutex);
    return _task->getUrl();
}

uint32_t RemoteConfig::fetchCount() const {
    std::lock_guard lock(_mutex);
    return _fetches;
}

bool RemoteConfig::busy() const {
    std::lock_guard lock(_mutex);
    return _busy;
}

void RemoteConfig::frameUpdate() {
    takeVerdicts();
    const uint32_t now = _settings.tick();
    if (_lastUpdate != 0 && now - _lastUpdate < kUpdateStepMs)
        return;
    _lastUpdate = now == 0 ? 0xFFFFFFFFu : now;
    if (!_params || _params->isLoading())
        return;
    tryFetch();
}

std::string RemoteConfig::primaryLocation() {
    _attempts = 0;
    _sourceIndex = 0;
    _sourceMode = 0;
    std::string location;
    try {
        location = _params->getHiddenLocation(true, &_primaryIsLocal, 0);
    } catch (const std::out_of_range&) {
        location.clear();
    }
    if (location.empty() || _primaryIsLocal)
        return std::string();
    return location + _settings.primarySubPath;
}

std::string RemoteConfig::nextLocation() {
    if (_sourceMode == 2)
        return primaryLocation();
    if (_sourceMode == 0) {
        for (;;) {
            bool local = false;
            std::string entry;
            try {
                entry = _params->getHiddenLocation(true, &local, _sourceIndex);
            } catch (const std::out_of_range&) {
                entry.clear();
            }
            if (entry.empty()) {
                _sourceMode = 1;
                _attempts = 0;
                _sourceIndex = 0;
                break;
            }
            if (local) {
                _attempts = 0;
                ++_sourceIndex;
                continue;
            }
            if (++_attempts <= kAttemptsPerLocation)
                return entry + _settings.listSubPath;
            _attempts = 0;
            ++_sourceIndex;
        }
    }
    for (;;) {
        const std::string entry = _params->getHiddenString(_sourceIndex);
        if (entry.empty())
            return primaryLocation();
        if (++_attempts <= kAttemptsPerLocation)
            return entry;
        _attempts = 0;
        ++_sourceIndex;
    }
}

void RemoteConfig::tryFetch() {
    std::lock_guard lock(_mutex);
    if (_busy || !_params)
        return;
    const uint32_t now = _settings.tick();
    if (_lastRequest != 0 && now - _lastRequest < _intervalSeconds * 1000)
        return;
    const std::string location = nextLocation();
    if (location.empty())
        return;
    _intervalSeconds = kFetchedInterval;
    _lastRequest = now == 0 ? 1 : now;
    if (_primaryIsLocal)
        return;
    std::string url = location + "/" + _fileName;
    if (!base::isCodeUrlAllowed(url, _params->getBool(base::kAllowPlainHttpParameter, false))) {
        const std::string shown = base::urlForLog(url);
        tellFailure(shown, "remote configuration: " + shown + " refused: " + base::plainHttpRefusal("remote configurations"));
        failed();
        return;
    }
    if (_settings.noCacheQuery)
        url += _settings.noCacheQuery();
    _task->setUrl(url);
    // An error page is no configuration: its bytes are never taken.
    _task->setSuccessBodyOnly(true);
    _task->setMaxBodyBytes(kMaxConfigFileBytes);
    _busy = true;
    ++_fetches;
    if (!_task->run())
        _busy = false;
}

void RemoteConfig::onComplete(engine::Event*) {
    std::lock_guard lock(_mutex);
    Verdict job;
    job.url = base::urlForLog(_task->getUrl());
    std::vector<uint8_t> bytes;
    _task->swapResponse(bytes);
    job.reply.assign(bytes.begin(), bytes.end());
    // The last check handed its verdict over before this fetch began.
    if (_checker.joinable())
        _checker.join();
    const ConfigCheck checking = check();
    const std::weak_ptr<int> alive = _alive;
    const std::string url = job.url;
    try {
        _checker = std::thread([this, job = std::move(job), checking, alive]() mutable {
            pthread_setname_np(pthread_self(), "config check");
            job.checked = judgeConfigFile(job.reply, checking);
            {
                std::lock_guard hold(_verdictMutex);
                _verdicts.push_back(std::move(job));
            }
            // The main thread takes it at once, or at its next frame.
            if (engine::ThreadMessageQueue* queue = engine::tasks::mainThreadQueue())
                queue->postFunction([this, alive] {
                    if (!alive.expired())
                        takeVerdicts();
                });
        });
    } catch (const std::system_error& e) {
        LOG_WARN << "remote configuration: " << url << " not checked: " << e.what();
        failed();
    }
}

void RemoteConfig::takeVerdicts() {
    std::deque<Verdict> taken;
    {
        std::lock_guard hold(_verdictMutex);
        taken.swap(_verdicts);
    }
    std::lock_guard lock(_mutex);
    for (Verdict& verdict : taken) {
        _busy = false;
        // The verdict was made against the number applied when the check
        // began; a file no newer than what applies now is dropped.
        const bool stale = verdict.checked.payload && verdict.checked.payload->number <= _appliedNumber;
        if (verdict.checked.payload && !stale) {
            if (apply(*verdict.checked.payload)) {
                writeFileAtomically(cachePath(), verdict.reply, 0600);
                tellAnswered(verdict.url);
                continue;
            }
            verdict.checked.refusal = "its script fails";
        }
        if (verdict.checked.refusal.empty()) {
            tellAnswered(verdict.url);
            continue;  // nothing newer: the long interval stays
        }
        tellFailure(verdict.url, "remote configuration: " + verdict.url + " refused: " + verdict.checked.refusal);
        failed();
    }
}

void RemoteConfig::failed() {
    _intervalSeconds = kFailedInterval;
    const uint32_t now = _settings.tick();
    _lastRequest = now == 0 ? 1 : now;
    _busy = false;
}

void RemoteConfig::onError(engine::Event*) {
    std::lock_guard lock(_mutex);
    const bool tooLarge = _task->getTransferResult() == engine::HttpRequestTask::kBodyTooLarge;
    const std::string url = base::urlForLog(_task->getUrl());
    if (tooLarge)
        tellFailure(url, "remote configuration: " + url + " refused: larger than " +
                             std::to_string(kMaxConfigFileBytes) + " bytes");
    else
        tellFailure(url, "remote configuration: " + base::httpRxErrorLine(_task->getTransferResult(),
                                                                          _task->getHttpStatus(), url,
                                                                          _task->getTransferError()));
    failed();
}

void RemoteConfig::tellFailure(const std::string& url, const std::string& line) {
    std::string failure = line;
    if (const size_t at = failure.find(url); !url.empty() && at != std::string::npos)
        failure.erase(at, url.size());
    if (failure == *_settings.toldFailure)
        return;
    *_settings.toldFailure = std::move(failure);
    LOG_WARN << line;
}

void RemoteConfig::tellAnswered(const std::string& url) {
    if (_settings.toldFailure->empty())
        return;
    _settings.toldFailure->clear();
    LOG_INFO << "remote configuration: " << url << " answers";
}

}  // namespace vek
