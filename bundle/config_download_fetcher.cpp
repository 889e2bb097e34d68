#include "bundle/config_download_fetcher.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/logging.h"
#include "base/vek_params.h"
#include "bundle/cache_writer.h"
#include "bundle/run_state.h"
#include "engine/http/http_request_task.h"
#include "engine/http/transfer_failure_cause.h"
#include "engine/scene/event_callback.h"

namespace bundle {
namespace {

// A configuration is a script of assignments: far below this. A longer
// answer is not read on, and counts as a failed try.
constexpr uint64_t kMaxConfigurationBytes = 4u << 20;

bool allowPlainHttp() {
    const std::shared_ptr<base::VekParams> store = base::VekParams::current();
    return store && store->getBool(base::kAllowPlainHttpParameter, false);
}

long timeLimitSeconds() {
    const std::shared_ptr<base::VekParams> store = base::VekParams::current();
    const int seconds =
        store ? store->getInt(base::kConfigTimeoutParameter, base::kConfigTimeoutDefaultSeconds)
              : base::kConfigTimeoutDefaultSeconds;
    return std::max(seconds, 1);
}

void fetch(const std::string& url, std::function<void(base::ConfigFetchResult)> done) {
    const bool plainAllowed = allowPlainHttp();
    if (!base::isCodeUrlAllowed(url, plainAllowed)) {
        LOG_ERROR << "configurations are fetched over https only; refusing " << base::urlForLog(url);
        base::ConfigFetchResult refused;
        refused.refusal = base::plainHttpRefusal("configurations");
        done(std::move(refused));
        return;
    }
    // The first download of the main configuration starts while the store
    // is still loading: the scripts run so far name the authorities.
    applyTransferSettings();
    engine::intrusive_ptr<engine::HttpRequestTask> task = engine::HttpRequestTask::create();
    task->setUrl(url);
    // The check above reads the URL's text; the transfer library holds the
    // transfer and its redirects to https by itself as well.
    task->setHttpsOnly(!plainAllowed);
    task->setMaxBodyBytes(kMaxConfigurationBytes);
    task->setTimeLimitSeconds(timeLimitSeconds());
    auto shared = std::make_shared<std::function<void(base::ConfigFetchResult)>>(std::move(done));
    // The listeners hold the task; the first to run removes both.
    auto finish = [task, shared](bool ok) {
        const engine::intrusive_ptr<engine::HttpRequestTask> self = task;
        const std::shared_ptr<std::function<void(base::ConfigFetchResult)>> callback = shared;
        self->removeAllEventListeners();
        base::ConfigFetchResult result;
        result.ok = ok;
        result.transferCode = self->getTransferResult();
        result.httpStatus = self->getHttpStatus();
        result.transferError = self->getTransferError();
        if (!ok)
            result.cause = engine::transferFailureCause(result.transferCode, result.httpStatus, result.transferError);
        if (ok) {
            std::vector<uint8_t> bytes;
            self->swapResponse(bytes);
            result.body.assign(bytes.begin(), bytes.end());
        }
        (*callback)(std::move(result));
    };
    task->addEventListener(engine::AsyncTask::COMPLETE,
                           engine::EventCallback::fromFunction([finish](engine::Event*) { finish(true); }));
    task->addEventListener(engine::AsyncTask::ERROR,
                           engine::EventCallback::fromFunction([finish](engine::Event*) { finish(false); }));
    task->run();
}

}  // namespace

base::ConfigDownloadHooks makeConfigDownloadHooks() {
    base::ConfigDownloadHooks hooks;
    hooks.fetch = &fetch;
    hooks.setWarning = [](int type, const std::string& text) {
        vek::RunState::instance().setWarning(static_cast<uint8_t>(type), text);
    };
    hooks.noCacheQuery = [] { return makeNoCacheQuery(); };
    return hooks;
}

void applyTransferSettings() {
    const std::shared_ptr<base::VekParams> store = base::VekParams::current();
    const std::string authorities = store ? store->getString(base::kCertificateAuthorityParameter, "") : std::string();
    if (!authorities.empty())
        engine::HttpRequestTask::setCertificateAuthority(authorities);
}

void installConfigDownload() { base::VekParams::setDownloadHooks(makeConfigDownloadHooks()); }

}  // namespace bundle
