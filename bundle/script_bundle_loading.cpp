// Installing the compiled bundle named by the host's `main` parameter: read
// at once from the base location in local mode; in remote mode from the copy
// in the data folder, else downloaded (five tries) and stored there. The
// host's completion runs exactly once, after a success or together with a
// run-state warning, so that the host never waits in its loading state.
#include <string>
#include <vector>

#include "base/config_download.h"
#include "base/logging.h"
#include "base/vek_params.h"
#include "bundle/cache_writer.h"
#include "bundle/named_bundle_record.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "engine/fs/file.h"
#include "engine/http/http_request_task.h"
#include "engine/http/transfer_failure_cause.h"
#include "engine/scene/event_callback.h"

namespace bundle {

namespace {

constexpr int kLastRetry = 3;  // tries 0 to 4: five downloads in all

std::string withoutLeadingSlash(const std::string& name) {
    return !name.empty() && name[0] == '/' ? name.substr(1) : name;
}

bool allowPlainHttp() {
    const std::shared_ptr<base::VekParams> store = base::VekParams::current();
    return store && store->getBool(base::kAllowPlainHttpParameter, false);
}

// Checks and deciphers the bytes in place; a refused copy stays refused.
bool decodeBundle(std::vector<uint8_t>& bytes, uint64_t key) {
    CompiledResInfoItem probe;
    probe.nameHash = key;
    return !bytes.empty() && ResCollector::verifyCachedFile(probe, bytes) == 1;
}

void finishRemote(ResCollector& collector) {
    std::function<void()> done = std::move(collector.onScriptsLoaded);
    collector.onScriptsLoaded = nullptr;
    if (done)
        done();
}

// The warning's text of a bundle that did not come: the message page shows it.
std::string failureLine(const std::string& url, const std::string& cause) {
    return "the bundle " + base::urlForLog(url) + " is not downloaded: " + cause;
}

// The configuration now running names this bundle, whose copy is in data/:
// the installation's record keeps it, and its items, at later starts.
void noteNamed(const std::string& bundleName) {
    const std::shared_ptr<base::VekParams> store = base::VekParams::current();
    if (store)
        NamedBundleRecord::instance().note(store->getString("current_config", ""), bundleName);
}

// No bundle came: the next world must not run the scripts of the one before.
void warnAndFinish(ResCollector& collector, uint8_t type, const std::string& text) {
    collector.forgetReleasedScripts();
    vek::RunState::instance().setWarning(type, text);
    finishRemote(collector);
}

}  // namespace

bool ResCollector::keepDownloadedCopy(const std::string& folder, const std::string& path,
                                      const std::vector<uint8_t>& bytes) {
    engine::file::makeDirectory(folder);  // an existing one is no failure: the write tells
    return engine::file::writeFile(path, bytes, engine::ReportWarning);
}

void ResCollector::loadScripts(const std::string& name, std::function<void()> onLoaded) {
    installScriptSource();
    _tellBundleSource = false;
    // A configuration read from the working folder (the message page) takes
    // its bundle from there when it is there, so that it shows with its
    // server away; else from where every other bundle comes.
    if (_worldFromWorkingFolder) {
        const std::string bare = withoutLeadingSlash(name);
        if (engine::file::exists("./" + bare)) {
            LOG_INFO << "bundle '" << bare << "' read from the working folder, beside its configuration";
        } else {
            _worldFromWorkingFolder = false;
            _tellBundleSource = !isLocalMode();
            if (!_tellBundleSource) {
                LOG_INFO << "bundle '" << bare << "' is not in the working folder: read from the base location";
            }
        }
    }
    if (isLocalMode()) {
        const std::string bare = withoutLeadingSlash(name);
        const std::string path = getBaseLocation(true) + bare;
        engine::file::ByteBuffer read;
        engine::file::readFile(path, read, engine::ReportError);
        std::vector<uint8_t> bytes(read.begin(), read.end());
        uint64_t key = 0;
        const bool named = bundleKeyFromName(bare, key);
        const bool good = named && decodeBundle(bytes, key);
        if (!good)
            bytes.clear();
        installPlain(bytes);
        setFlatCache();
        if (!named) {
            LOG_ERROR << "bad bundle name '" << bare << "'";
            vek::RunState::instance().setWarning(vek::WT_OTHER, "bad bundle name");
        } else if (!good) {
            LOG_ERROR << "bundle '" << path << "' is missing or damaged";
            vek::RunState::instance().setWarning(vek::WT_RX_DATA, std::string());
        }
        if (onLoaded)
            onLoaded();
        return;
    }
    setFlatCache();
    onScriptsLoaded = std::move(onLoaded);
    emsLoadScripts(name);
}

void ResCollector::emsLoadScripts(const std::string& name) { loadScriptsAttempt(name, 0); }

void ResCollector::loadScriptsAttempt(const std::string& name, int tries) {
    const std::string bare = withoutLeadingSlash(name);
    uint64_t key = 0;
    if (!bundleKeyFromName(bare, key)) {
        LOG_ERROR << "bad bundle name '" << bare << "'";
        warnAndFinish(*this, vek::WT_OTHER, "bad bundle name");
        return;
    }
    const std::string copyPath = dataFolder + "/" + bare;

    if (tries == 0) {
        engine::file::ByteBuffer read;
        if (engine::file::readFile(copyPath, read, engine::Silent)) {
            std::vector<uint8_t> bytes(read.begin(), read.end());
            if (decodeBundle(bytes, key)) {
                if (_tellBundleSource) {
                    LOG_INFO << "bundle '" << bare << "' is not in the working folder: read from the data folder's copy";
                }
                noteNamed(bare);
                installPlain(bytes);
                finishRemote(*this);
                return;
            }
            LOG_WARN << "bundle '" << bare << "': the data folder's copy is damaged; it is deleted and fetched again";
            engine::file::deleteFile(copyPath, engine::ReportWarning);
        }
    }

    const std::string base = getBaseLocation(true);
    const bool plainAllowed = allowPlainHttp();
    if (!base::isCodeUrlAllowed(base, plainAllowed)) {
        LOG_ERROR << "scripts are fetched over https only; refusing " << base::urlForLog(base);
        warnAndFinish(*this, vek::WT_OTHER, "scripts need an https location");
        return;
    }
    std::string url = base + bare;
    if (tries > 0)
        url += makeNoCacheQuery();

    engine::intrusive_ptr<engine::HttpRequestTask> task = engine::HttpRequestTask::create();
    task->setUrl(url);
    task->setHttpsOnly(!plainAllowed);
    // Each listener holds the task; the first one to run removes both, which
    // ends that cycle.
    auto onComplete = [this, tries, bare, key, copyPath, task](engine::Event*) {
        const engine::intrusive_ptr<engine::HttpRequestTask> self = task;
        const std::string url = self->getUrl();
        self->removeAllEventListeners();
        _endScriptsDownload = nullptr;
        std::vector<uint8_t> bytes;
        self->swapResponse(bytes);
        // Kept as it came, and only once it has passed the check: the next
        // start never finds a wrong download as its copy.
        const std::vector<uint8_t> received = bytes;
        if (decodeBundle(bytes, key)) {
            if (_tellBundleSource) {
                LOG_INFO << "bundle '" << bare << "' is not in the working folder: downloaded from "
                         << base::urlForLog(url);
            }
            if (keepDownloadedCopy(dataFolder, copyPath, received))
                noteNamed(bare);
            installPlain(bytes);
            finishRemote(*this);
            return;
        }
        LOG_ERROR << "rx wrong data url=" << base::urlForLog(url);
        if (tries <= kLastRetry) {
            loadScriptsAttempt(bare, tries + 1);
            return;
        }
        warnAndFinish(*this, vek::WT_RX_DATA, failureLine(url, "it does not check"));
    };
    auto onError = [this, tries, bare, task](engine::Event*) {
        const engine::intrusive_ptr<engine::HttpRequestTask> self = task;
        self->removeAllEventListeners();
        _endScriptsDownload = nullptr;
        const std::string cause =
            engine::transferFailureCause(self->getTransferResult(), self->getHttpStatus(), self->getTransferError());
        LOG_ERROR << base::httpRxErrorLine(self->getTransferResult(), self->getHttpStatus(),
                                           base::urlForLog(self->getUrl()), cause);
        if (tries <= kLastRetry) {
            loadScriptsAttempt(bare, tries + 1);
            return;
        }
        warnAndFinish(*this, vek::WT_INTERNET, failureLine(self->getUrl(), cause));
    };
    task->addEventListener(engine::AsyncTask::COMPLETE, engine::EventCallback::fromFunction(std::move(onComplete)));
    task->addEventListener(engine::AsyncTask::ERROR, engine::EventCallback::fromFunction(std::move(onError)));
    _endScriptsDownload = [this, task](const std::string& cause) {
        const engine::intrusive_ptr<engine::HttpRequestTask> self = task;
        if (self->responseSize() != 0)
            return false;
        self->removeAllEventListeners();
        self->stop();
        _endScriptsDownload = nullptr;
        warnAndFinish(*this, vek::WT_INTERNET, failureLine(self->getUrl(), cause));
        return true;
    };
    task->run();
}

bool ResCollector::endSilentScriptsDownload(const std::string& cause) {
    // A copy: the call clears the member it is held in.
    const std::function<bool(const std::string&)> end = _endScriptsDownload;
    return end && end(cause);
}

}  // namespace bundle
