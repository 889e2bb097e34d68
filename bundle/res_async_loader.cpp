#include "bundle/res_async_loader.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <sys/stat.h>
#include <unordered_set>

#include "base/config_download.h"
#include "bundle/cache_writer.h"
#include "bundle/loader_pictures.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "bundle/worker_thread_state.h"
#include "engine/core/engine_time.h"
#include "engine/core/log.h"
#include "engine/fs/file.h"
#include "engine/http/http_request_task.h"
#include "engine/http/transfer_failure_cause.h"
#include "engine/tasks/task_completion_signal.h"

namespace bundle {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kBlockCount = 3;
constexpr milliseconds kBudgetPoll(5);
// How often a thread waiting for its transfer looks at the run state's stop
// of loading (a cancel wakes it at once).
constexpr milliseconds kTransferPoll(100);
constexpr milliseconds kRetryPause(10);

// Whether a content file is there at its size, without reading it: the
// check of its bytes waits for the read of a consumer.
bool foundWhole(const std::string& path, const CompiledResInfoItem& item, bool& wasThere) {
    struct stat status {};
    wasThere = ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    return wasThere && uint64_t(status.st_size) == item.size && item.size != 0;
}

// Reads and checks a content file; the bytes are the plain content on success.
bool readChecked(const std::string& path, const CompiledResInfoItem& item, std::vector<uint8_t>& bytes, bool& wasRead) {
    engine::file::ByteBuffer buffer;
    wasRead = engine::file::readFile(path, buffer, engine::Silent);
    bytes.assign(buffer.begin(), buffer.end());
    return wasRead && bytes.size() == item.size && !bytes.empty() && ResCollector::verifyCachedFile(item, bytes) == 1;
}


}  // namespace

// The one transfer task of a network thread, reused for each download.
class NetworkFetch {
public:
    // A stopped transfer normally ends at once; the grace only bounds an
    // HTTP worker that was stopped under us.
    explicit NetworkFetch(milliseconds stopGrace)
        : signal(std::make_shared<engine::tasks::TaskCompletionSignal>()),
          task(engine::HttpRequestTask::create()),
          stopGrace(stopGrace) {
        // The thread waits itself: status and signal are set on the worker.
        task->setEventsOnMainThread(false);
        task->setCompletionSignal(signal);
    }
    ~NetworkFetch() {
        if (task->isBusy())
            stopAndWait(signal->endings());
    }
    // Stops the transfer whose run saw `seen` endings and waits for its end.
    void stopAndWait(uint64_t seen) {
        task->stop();
        signal->waitBeyond(seen, stopGrace);
    }

    std::shared_ptr<engine::tasks::TaskCompletionSignal> signal;
    engine::intrusive_ptr<engine::HttpRequestTask> task;
    const milliseconds stopGrace;
};

ResAsyncLoader::Limits& ResAsyncLoader::limits() {
    static Limits values;
    return values;
}

ResAsyncLoader::~ResAsyncLoader() {
    cancel();
    join();
}

void ResAsyncLoader::cancel() {
    std::lock_guard<std::mutex> lock(_mutex);
    _cancel = true;
    // Each ends on the HTTP worker, which wakes its thread.
    for (engine::HttpRequestTask* transfer : _transfers)
        transfer->stop();
    _space.notify_all();
}

bool ResAsyncLoader::startTransfer(NetworkFetch& fetch) {
    // Run under the lock: a cancel either comes first or finds the transfer.
    std::lock_guard<std::mutex> lock(_mutex);
    if (_cancel)
        return false;
    fetch.task->run();
    _transfers.push_back(fetch.task.get());
    return true;
}

void ResAsyncLoader::endTransfer(NetworkFetch& fetch) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::erase(_transfers, fetch.task.get());
}

void ResAsyncLoader::join() {
    for (std::thread& thread : _threads)
        if (thread.joinable())
            thread.join();
    _threads.clear();
    std::lock_guard<std::mutex> lock(_mutex);
    _endedThreads.clear();
}

void ResAsyncLoader::joinEnded() {
    std::vector<std::thread::id> ended;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ended.swap(_endedThreads);
    }
    for (const std::thread::id id : ended) {
        const auto found =
            std::find_if(_threads.begin(), _threads.end(), [id](const std::thread& t) { return t.get_id() == id; });
        if (found == _threads.end())
            continue;
        found->join();
        _threads.erase(found);
    }
}

bool ResAsyncLoader::threadsEnded() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _threadCount == 0;
}

size_t ResAsyncLoader::finishedCount() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _finished.size();
}

uint64_t ResAsyncLoader::bytesWaiting() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _bytesWaiting;
}

bool ResAsyncLoader::stopped() const { return _cancel.load() || vek::RunState::instance().isLoadingStopped(); }

bool ResAsyncLoader::overBudget() const {
    return _finished.size() > _limits.maxWaitingItems || _bytesWaiting > _limits.maxWaitingBytes;
}

void ResAsyncLoader::start(std::function<void()> onDone) {
    ResCollector& collector = ResCollector::instance();
    const std::shared_ptr<CompiledScripts> bundle = collector.bundle();
    if (!bundle)
        return;
    // The former loader stops at once; its threads are joined once they end.
    if (collector.loader) {
        collector.loader->cancel();
        collector.retiredLoaders.push_back(std::move(collector.loader));
    }
    auto loader = std::make_shared<ResAsyncLoader>();
    collector.loader = loader;
    loader->_limits = limits();

    const std::unordered_set<const CompiledResInfoItem*> pages = pageItems(*bundle);
    for (const auto& [key, item] : bundle->items) {
        // Delivered by an earlier loader: its content is already with its
        // consumer; refused by one: its file cannot be used.
        if (item->loaded || item->refused)
            continue;
        if (item->markBlock == 2 && item->onLoaded.empty())
            continue;
        item->tries = 0;
        const bool picture = holdsPicture(*item);
        // A picture that no script has asked for yet is only found: a world
        // reads the pictures it asks for, not every picture of the bundle.
        // The pages of fonts and skeletons are read with them, whose
        // consumers take them from their records as they are built.
        const bool deferred = picture && item->onLoaded.empty() && item->shownName.empty() && !pages.contains(item.get());
        loader->_pending.push_back(Work{item, 0, picture, item->shownName, deferred});
        ++loader->totalFiles;
        loader->totalSize += static_cast<int32_t>(item->size);
    }
    loader->_onDone = std::move(onDone);

    if (vek::RunState::instance().hasWarning()) {
        loader->_doneCalled = true;
        if (loader->_onDone)
            loader->_onDone();
        return;
    }
    // Taken from the back: lower blocks first, within a block fewer names first.
    std::sort(loader->_pending.begin(), loader->_pending.end(), [](const Work& a, const Work& b) {
        if (a.item->markBlock != b.item->markBlock)
            return a.item->markBlock > b.item->markBlock;
        return a.item->names.size() > b.item->names.size();
    });
    loader->blockPending.assign(kBlockCount, 0);
    for (const Work& work : loader->_pending)
        ++loader->blockPending[static_cast<size_t>(work.item->markBlock)];
    loader->startTime = engine::getTimeMS();
    loader->_dataFolder = collector.getDataDir();
    const bool local = collector.isLocalMode();
    loader->_local = local;
    loader->_baseLocation = collector.getBaseLocation(true);
    // The start counts as one thread until every thread is started, so that
    // threads which end at once cannot run onDone while others are still to
    // come, and onDone runs also when loading stopped before any started.
    {
        std::lock_guard<std::mutex> lock(loader->_mutex);
        ++loader->_threadCount;
    }
    if (local) {
        loader->startFileThread();
    } else {
        for (int i = 0; i < std::max(1, loader->_limits.networkThreads); ++i)
            loader->startNetworkThread();
    }
    loader->threadEnded();
}

void ResAsyncLoader::startThread(void (ResAsyncLoader::*body)()) {
    if (stopped())
        return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_threadCount;
    }
    // A picture fetched again starts a thread of its own each time: those
    // that ended are joined first, so that no run gathers threads.
    joinEnded();
    try {
        _threads.emplace_back([this, body] {
            (this->*body)();
            std::lock_guard<std::mutex> lock(_mutex);
            _endedThreads.push_back(std::this_thread::get_id());
        });
    } catch (const std::exception& e) {
        logPrint(std::string("error: ") + e.what());
        threadEnded();
    }
}

void ResAsyncLoader::startNetworkThread() { startThread(&ResAsyncLoader::runNetworkThread); }

void ResAsyncLoader::startFileThread() { startThread(&ResAsyncLoader::runFileThread); }

void ResAsyncLoader::threadEnded() {
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Once: a thread started later for a picture fetched again ends too.
        last = --_threadCount == 0 && !_doneCalled;
        _doneCalled = _doneCalled || last;
    }
    if (last && _onDone)
        _onDone();
}

bool ResAsyncLoader::takeWork(Work& work) {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        if (_cancel)
            return false;
        if (!overBudget()) {
            if (_pending.empty())
                return false;
            work = std::move(_pending.back());
            _pending.pop_back();
            ++_inFlight;
            return true;
        }
        _space.wait_for(lock, kBudgetPoll, [this] { return _cancel.load() || !overBudget(); });
        if (overBudget()) {
            // The run state has its own lock: never taken under this one.
            lock.unlock();
            const bool stop = stopped();
            lock.lock();
            if (stop)
                return false;
        }
    }
}

void ResAsyncLoader::deliver(std::shared_ptr<ResAsyncLoaderItem> finished, bool simpleFirst) {
    const bool simple = finished->item->names.empty();
    std::lock_guard<std::mutex> lock(_mutex);
    _bytesWaiting += finished->heldBytes;
    if (finished->picture)
        ++_picturesOut;
    if (simpleFirst && simple)
        _finished.push_front(std::move(finished));
    else
        _finished.push_back(std::move(finished));
}

void ResAsyncLoader::refuse(const std::shared_ptr<CompiledResInfoItem>& item, std::string reason) {
    auto refused = std::make_shared<ResAsyncLoaderItem>();
    refused->item = item;
    refused->refused = true;
    refused->refusal = std::move(reason);
    refused->counted = true;
    std::lock_guard<std::mutex> lock(_mutex);
    _finished.push_front(std::move(refused));
}

ResAsyncLoader::Outcome ResAsyncLoader::fetchRemote(Work& work, NetworkFetch& fetch) {
    const CompiledResInfoItem& item = *work.item;
    const std::string cacheName = ResCollector::instance().getCacheFileName(item);
    const std::string path = _dataFolder + "/" + cacheName;

    if (work.tries == 0) {
        std::vector<uint8_t> bytes;
        bool wasRead = false;
        if (work.deferred && foundWhole(path, item, wasRead)) {
            handOver(work, std::move(bytes), path, true);
            return Outcome::Delivered;
        }
        if (readChecked(path, item, bytes, wasRead)) {
            handOver(work, std::move(bytes), path, true);
            return Outcome::Delivered;
        }
        if (wasRead)
            engine::file::deleteFile(path, engine::Silent);
    }

    std::string url = _baseLocation + cacheName;
    if (work.tries > 0)
        url += makeNoCacheQuery();
    fetch.task->setUrl(url);
    const uint64_t seen = fetch.signal->endings();
    if (!startTransfer(fetch))
        return Outcome::Stopped;
    bool ended = fetch.signal->waitBeyond(seen, kTransferPoll);
    while (!ended && !stopped())
        ended = fetch.signal->waitBeyond(seen, kTransferPoll);
    endTransfer(fetch);
    if (!ended) {
        fetch.stopAndWait(seen);
        return Outcome::Stopped;
    }

    const int status = fetch.task->getStatus();
    // A transfer that a cancel ended is no fault of the item.
    if (status != engine::AsyncTask::status_completed && _cancel)
        return Outcome::Stopped;
    std::string cause;
    if (status == engine::AsyncTask::status_completed) {
        std::vector<uint8_t> bytes;
        fetch.task->swapResponse(bytes);
        cause = bytes.size() == item.size ? "it does not check"
                                          : "it does not check: " + std::to_string(bytes.size()) +
                                                " bytes where the bundle says " + std::to_string(item.size);
        if (bytes.size() == item.size) {
            // Cached as it came, and only once it has passed the check.
            const std::vector<uint8_t> received = bytes;
            if (!bytes.empty() && ResCollector::verifyCachedFile(item, bytes) == 1) {
                ThreadFileWrite::instance().add(path, received);
                handOver(work, std::move(bytes), path, true);
                return Outcome::Delivered;
            }
        }
    }
    if (work.tries < _limits.maxRetries) {
        ++work.tries;
        return Outcome::Retry;
    }
    if (cause.empty())
        cause = engine::transferFailureCause(fetch.task->getTransferResult(), fetch.task->getHttpStatus(),
                                             fetch.task->getTransferError());
    // In the words of a bundle that did not come, naming the item as the
    // script asked for it where one did.
    const std::string named = work.source.empty() ? std::string() : " ('" + work.source + "')";
    vek::RunState::instance().setWarning(
        status == engine::AsyncTask::status_failed ? vek::WT_INTERNET : vek::WT_RX_DATA,
        "the item " + base::urlForLog(_baseLocation + cacheName) + named + " is not downloaded: " + cause);
    return Outcome::Failed;
}

void ResAsyncLoader::runNetworkThread() {
    try {
        NetworkFetch fetch{milliseconds(_limits.stopGraceMs)};
        Work work;
        while (takeWork(work)) {
            freeGivenBack(false);
            const Outcome outcome = fetchRemote(work, fetch);
            if (outcome == Outcome::Retry) {
                std::unique_lock<std::mutex> lock(_mutex);
                _space.wait_for(lock, kRetryPause, [this] { return _cancel.load(); });
                --_inFlight;
                _pending.push_back(std::move(work));
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(_mutex);
                --_inFlight;
                if (outcome == Outcome::Failed)
                    _pending.clear();
            }
            if (outcome == Outcome::Stopped || stopped())
                break;
        }
        freeGivenBack(true);
    } catch (const std::exception& e) {
        logPrint(std::string("error: ") + e.what());
    }
    threadEnded();
    releaseWorkerThreadState();
}

void ResAsyncLoader::runFileThread() {
    try {
        // Only this thread takes from the queue in local mode; the lock keeps
        // the counters of the main thread's queries consistent all the same.
        Work work;
        while (takeWork(work)) {
            freeGivenBack(false);
            const std::string path = _baseLocation + ResCollector::instance().getCacheFileName(*work.item);
            std::vector<uint8_t> bytes;
            bool wasRead = false;
            const bool good = work.deferred ? foundWhole(path, *work.item, wasRead)
                                            : readChecked(path, *work.item, bytes, wasRead);
            {
                std::lock_guard<std::mutex> lock(_mutex);
                --_inFlight;
            }
            if (good) {
                handOver(work, std::move(bytes), path, false);
                continue;
            }
            // Each line names the file, and the name a script asked for it by.
            const std::string asked = work.source.empty() ? std::string() : " (for '" + work.source + "')";
            const std::string told = std::to_string(work.item->size);
            if (wasRead && work.deferred)
                engine::log::messageLine("item load error 2: '" + path + "'" + asked +
                                         " does not hold the " + told + " bytes the bundle says");
            else if (wasRead && bytes.size() != work.item->size)
                engine::log::messageLine("item load error 2: '" + path + "'" + asked + " holds " +
                                         std::to_string(bytes.size()) + " bytes where the bundle says " + told);
            else
                logPrint("item load error: '" + path + "'" + asked +
                         (wasRead ? " does not check" : " cannot be read"));
            // The publication holds no other copy. That item alone is left
            // out: the others load, and its block completes without it.
            // The log names where it was looked for; a script asking for it
            // is told the publication's own name of the file.
            engine::log::error("resource file '" + path + "'" + asked + " is missing or damaged; that item is left out");
            refuse(work.item, "resource file '" + ResCollector::instance().getCacheFileName(*work.item) +
                                  "' is missing or damaged");
        }
        freeGivenBack(true);
    } catch (const std::exception& e) {
        logPrint(std::string("error: ") + e.what());
    }
    threadEnded();
    releaseWorkerThreadState();
}

void ResAsyncLoader::requestItem(const std::shared_ptr<CompiledResInfoItem>& item,
                                 CompiledResInfoItem::Completion completion) {
    if (!item)
        return;
    if (item->refused)
        // Named as the game's author wrote it, where a script asked for it so.
        throw std::runtime_error(item->shownName.empty() ? refusalOf(*item)
                                                         : "'" + item->shownName + "': " + refusalOf(*item));
    if (item->loaded || vek::RunState::instance().isWarningShown()) {
        if (completion)
            completion(item);
        return;
    }
    if (completion)
        item->onLoaded.push_back(std::move(completion));
}

std::string ResAsyncLoader::refusalOf(const CompiledResInfoItem& item) {
    if (!item.refusal.empty())
        return item.refusal;
    return "resource file '" + ResCollector::instance().getCacheFileName(item) + "' is missing or damaged";
}

void ResAsyncLoader::pump() {
    ResCollector& collector = ResCollector::instance();
    // Replaced loaders go once their threads have ended.
    std::erase_if(collector.retiredLoaders, [](const std::shared_ptr<ResAsyncLoader>& old) { return old->threadsEnded(); });
    if (const std::shared_ptr<ResAsyncLoader> loader = collector.loader) {
        loader->joinEnded();
        deliverFinished(*loader);
    }
}

void ResAsyncLoader::deliverFinished(ResAsyncLoader& loader) {
    if (!ResCollector::instance().bundle())
        return;
    const Clock::time_point begin = Clock::now();
    const auto budget = milliseconds(loader._limits.deliveryBudgetMs);
    // The pictures under way first: they were delivered before the items
    // still waiting. One budget for the whole step.
    loader._uploadBudgetLeft = loader._limits.uploadBytesPerFrame;
    loader._uploadedInStep = 0;
    loader.advanceUploads();
    for (;;) {
        std::shared_ptr<ResAsyncLoaderItem> ready;
        {
            std::lock_guard<std::mutex> lock(loader._mutex);
            for (size_t n = loader._finished.size(); n > 0; --n) {
                std::shared_ptr<ResAsyncLoaderItem> front = loader._finished.front();
                loader._finished.pop_front();
                // An item refused settles those that wait for it: they are
                // delivered without it, and their consumers find it missing.
                const auto& deps = front->item->dependencies;
                if (front->refused || std::all_of(deps.begin(), deps.end(), [](const auto& d) {
                        return !d || d->loaded || d->refused;
                    })) {
                    ready = std::move(front);
                    break;
                }
                // Waiting items do not hold the back-pressure budget.
                if (!front->counted) {
                    loader._bytesWaiting -= front->heldBytes;
                    front->counted = true;
                }
                loader._finished.push_back(std::move(front));
            }
            if (ready && !ready->counted) {
                loader._bytesWaiting -= ready->heldBytes;
                ready->counted = true;
            }
            loader._space.notify_all();
        }
        if (!ready)
            return;
        loader.take(ready);
        if (Clock::now() - begin > budget)
            return;
    }
}

void ResAsyncLoader::settle(ResAsyncLoaderItem& ready) {
    CompiledResInfoItem& item = *ready.item;
    if (ready.refused) {
        // Its consumers stay as they were made, empty; later requests
        // are told why.
        item.refused = true;
        item.refusal = ready.refusal;
        if (!item.shownName.empty() && !item.onLoaded.empty())
            engine::log::error("'" + item.shownName + "' stays empty: " + ready.refusal);
        item.onLoaded.clear();
        // Done all the same, failed: the load reaches its total, so that a
        // game that waits for every file goes on without this one.
        ++refusedFiles;
        ++loadedFiles;
        loadedSize += static_cast<int32_t>(item.size);
        if (static_cast<size_t>(item.markBlock) < blockPending.size())
            --blockPending[static_cast<size_t>(item.markBlock)];
        return;
    }
    if (item.info) {
        if (!ready.decoded)
            item.info->takeData(ready.data);
    } else {
        logPrint("item load error: '" + ResCollector::instance().getCacheFileName(item) + "'" +
                 (item.shownName.empty() ? std::string() : " (for '" + item.shownName + "')") +
                 " has no record of its kind");
    }
    item.loaded = true;
    // Each waiting consumer once, in order. One that throws does not
    // keep the others from their item; the first failure leaves the step
    // after all have run.
    std::vector<CompiledResInfoItem::Completion> waiting;
    waiting.swap(item.onLoaded);
    std::exception_ptr failure;
    for (CompiledResInfoItem::Completion& completion : waiting) {
        try {
            completion(ready.item);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // The item counts as delivered whatever its consumers did.
    ++loadedFiles;
    loadedSize += static_cast<int32_t>(item.size);
    if (static_cast<size_t>(item.markBlock) < blockPending.size())
        --blockPending[static_cast<size_t>(item.markBlock)];
    if (failure)
        std::rethrow_exception(failure);
}

bool ResAsyncLoader::getProgress(int32_t& totalFiles, int32_t& totalSize, int32_t& loadedFiles, int32_t& loadedSize,
                                 int32_t& startTime, bool& ready) {
    const std::shared_ptr<ResAsyncLoader>& loader = ResCollector::instance().loader;
    if (!loader)
        return false;
    totalFiles = loader->totalFiles;
    totalSize = loader->totalSize;
    loadedFiles = loader->loadedFiles;
    loadedSize = loader->loadedSize;
    startTime = loader->startTime;
    ready = loader->blockPending.empty() || loader->blockPending[0] == 0;
    return true;
}

bool ResAsyncLoader::isBlockLoaded(int index) {
    const std::shared_ptr<ResAsyncLoader>& loader = ResCollector::instance().loader;
    if (!loader)
        return true;
    if (index < 0)
        return loader->loadedFiles == loader->totalFiles;
    if (static_cast<size_t>(index) < loader->blockPending.size())
        return loader->blockPending[static_cast<size_t>(index)] == 0;
    return true;
}

void ResAsyncLoader::reset() {
    ResCollector& collector = ResCollector::instance();
    if (collector.loader) {
        collector.loader->cancel();
        collector.retiredLoaders.push_back(std::move(collector.loader));
    }
    collector.loader = nullptr;
}

void ResAsyncLoader::cancelAll() {
    ResCollector& collector = ResCollector::instance();
    if (collector.loader)
        collector.loader->cancel();
    for (const auto& old : collector.retiredLoaders)
        old->cancel();
}

void ResAsyncLoader::releaseAll() {
    ResCollector& collector = ResCollector::instance();
    // Every thread is told first, so that they all wind down together.
    cancelAll();
    reset();
    for (const auto& old : collector.retiredLoaders)
        old->join();
    collector.retiredLoaders.clear();
}

}  // namespace bundle
