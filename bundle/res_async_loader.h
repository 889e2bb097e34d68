#pragma once
// The asynchronous resource loader: fetches the contents of the current
// bundle's items on worker threads (one file thread in local mode, eight
// network threads with a local cache in remote mode) and hands each finished
// item to its consumer on the main thread, a bounded slice per frame.
//
// A loader stops its threads when it is replaced, reset or released (a
// cancel flag checked wherever loading may stop, which also wakes their
// waits and stops their transfers) and while a run-state warning waits to
// be shown. Its threads never own it: whoever drops the last reference
// joins them, and the collector keeps replaced loaders until their threads
// have ended.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bundle/compiled_bundle.h"
#include "engine/render/banded_texture_upload.h"
#include "engine/render/memory_texture.h"
#include "engine/render/texture_maker.h"

namespace engine {
class HttpRequestTask;
}

namespace bundle {

struct ResAsyncLoaderItem {
    std::vector<uint8_t> data;  // plain content after the check; empty for a picture
    // An image item's pixels, decoded on the loader's thread; they leave
    // it for the record or the GPU before the item is settled.
    engine::intrusive_ptr<engine::MemoryTexture> picture;
    bool decoded = false;  // a picture: its bytes were decoded, nothing is left to take
    bool damaged = false;  // a picture whose file could not be decoded: `picture` is the empty one
    // A picture no consumer had asked for when the loader started: its file
    // was found (and, from a server, cached) but not read for its pixels.
    bool deferred = false;
    uint64_t heldBytes = 0;  // what it holds in memory, as bytesWaiting counts it
    std::shared_ptr<CompiledResInfoItem> item;
    bool counted = false;  // its bytes were taken out of bytesWaiting
    bool refused = false;  // its file was missing or damaged, or its picture cannot be drawn
    std::string refusal;   // why, naming the file
};

class ResAsyncLoader {
public:
    // The process-wide tuning of every loader started afterwards.
    struct Limits {
        size_t maxWaitingItems = 499;        // back-pressure: items waiting for delivery
        uint64_t maxWaitingBytes = 10485759;  // back-pressure: their plain bytes
        int networkThreads = 8;
        int maxRetries = 3;  // downloads after the first one, each with a no-cache query
        int deliveryBudgetMs = 50;
        // Bytes of decoded pictures handed to the GPU in one frame: a larger
        // picture goes up in bands of rows over several frames (at least one
        // row a frame), and counts as delivered once whole.
        uint64_t uploadBytesPerFrame = 4u << 20;
        // How long a thread that stopped its transfer waits for the
        // transfer's end: only an HTTP worker stopped first leaves it
        // waiting that long.
        int stopGraceMs = 2000;
    };
    static Limits& limits();

    // --- the loader of the collector (main thread).

    // Replaces the collector's loader by one over the current bundle and
    // starts it; nothing when no bundle is held. onDone runs once when
    // fetching has ended, on a worker thread (or here, when a warning is pending).
    static void start(std::function<void()> onDone);
    // Runs the completion at once when the item is loaded; else keeps it with
    // the item beside those of earlier requests, and each runs once when the
    // item is delivered. An item refused for its file throws
    // std::runtime_error naming the file, and keeps nothing.
    static void requestItem(const std::shared_ptr<CompiledResInfoItem>& item, CompiledResInfoItem::Completion completion);
    // Fetches delivered items again, whose content their first consumer
    // took (a picture's pixels), on a thread of the current loader: a
    // consumer that asks for one again waits for its delivery as for a
    // new item, and the main thread decodes nothing.
    // Items not delivered are left as they are; false, nothing done, when
    // none was delivered or no loader runs.
    static bool fetchAgain(const std::vector<std::shared_ptr<CompiledResInfoItem>>& items);
    // Delivers a delivered item again, without fetching it, once its
    // dependencies (fetched again) are delivered or refused: a font whose
    // pages come again is built when they are back, from its description
    // read from its file as by any consumer of an item delivered before, so
    // that a damaged description leaves the font without glyphs instead of
    // without a font. False, nothing done, when the item was not delivered
    // or no loader runs.
    static bool deliverAgain(const std::shared_ptr<CompiledResInfoItem>& item);
    // Why a refused item will not arrive, naming its file.
    static std::string refusalOf(const CompiledResInfoItem& item);
    // The host's per-frame step: delivers finished items of the current loader.
    static void pump();
    static void deliverFinished(ResAsyncLoader& loader);
    static bool getProgress(int32_t& totalFiles, int32_t& totalSize, int32_t& loadedFiles, int32_t& loadedSize,
                            int32_t& startTime, bool& ready);
    // A block is loaded when each of its items was delivered or refused;
    // index -1 asks the same of every item.
    static bool isBlockLoaded(int index);
    // Drops (and stops) the collector's loader.
    static void reset();
    // Stops every loader of the collector, without waiting for their
    // threads (the host's stop step, before the HTTP worker's: their
    // transfers' cancels reach it first).
    static void cancelAll();
    // Stops every loader of the collector and waits for all their threads.
    static void releaseAll();

    ResAsyncLoader() = default;
    // Cancels and joins the threads.
    ~ResAsyncLoader();
    ResAsyncLoader(const ResAsyncLoader&) = delete;
    ResAsyncLoader& operator=(const ResAsyncLoader&) = delete;

    // Sets the cancel flag, wakes the threads' waits and stops their
    // transfers under way; never waits.
    void cancel();
    bool isCancelled() const { return _cancel.load(); }
    // Waits for every thread of this loader.
    void join();
    bool threadsEnded();
    // Joins the threads that have ended (each has left its body, so the
    // join does not wait on its work); main thread.
    void joinEnded();
    // Threads started and not yet joined; main thread.
    size_t threadsHeld() const { return _threads.size(); }

    // Counters, main thread only.
    int32_t totalFiles = 0;
    int32_t totalSize = 0;
    int32_t loadedFiles = 0;  // items settled: delivered, or refused (counted in refusedFiles too)
    int32_t loadedSize = 0;
    int32_t refusedFiles = 0;  // items whose file was missing or damaged
    int32_t startTime = 0;
    std::vector<int32_t> blockPending;

    // Fetched items waiting for delivery; for tests and the host's display.
    size_t finishedCount();
    // Pictures on their way to the GPU; main thread only.
    size_t uploadsUnderWay() const { return _uploads.size(); }
    // Bytes of pictures handed to the GPU by the last delivery step.
    uint64_t uploadedInLastStep() const { return _uploadedInStep; }
    uint64_t bytesWaiting();

private:
    struct Work {
        std::shared_ptr<CompiledResInfoItem> item;
        int tries = 0;
        bool picture = false;  // an image item: decoded on the loader's thread
        // The name a script asked for it by, its source path as the game's
        // author wrote it, when one had asked: the decoder's lines name it.
        std::string source;
        // A picture no one had asked for at the start: only found, not read
        // (a large picture of another world costs no frame, no memory).
        bool deferred = false;
    };
    struct Upload {
        std::shared_ptr<ResAsyncLoaderItem> ready;
        engine::BandedTextureUpload bands;
        // A picture larger than a frame's upload made into its texture on
        // the texture maker's thread; empty when it goes up in bands here.
        engine::TextureOrder madeElsewhere;
    };
    enum class Outcome { Delivered, Retry, Failed, Stopped };

    // Start the threads: one network thread per call, or the file thread.
    void startNetworkThread();
    void startFileThread();
    void startThread(void (ResAsyncLoader::*body)());
    void runNetworkThread();
    void runFileThread();
    bool takeWork(Work& work);
    Outcome fetchRemote(Work& work, class NetworkFetch& fetch);
    // Runs the fetch's transfer unless the loader is cancelled (false); a
    // cancel from then on stops it, until endTransfer.
    bool startTransfer(NetworkFetch& fetch);
    void endTransfer(NetworkFetch& fetch);
    // Hands a checked file to the main thread; a picture is decoded here
    // first, and refused when it cannot be drawn.
    void handOver(const Work& work, std::vector<uint8_t>&& bytes, const std::string& path, bool simpleFirst);
    void deliver(std::shared_ptr<ResAsyncLoaderItem> finished, bool simpleFirst);
    // Hands an item whose file cannot be used to the main thread, which
    // settles it as refused, for the reason given.
    void refuse(const std::shared_ptr<CompiledResInfoItem>& item, std::string reason);
    // Main thread: an item ready for its consumers, or a picture on its way
    // to the GPU; the next bands of the pictures under way.
    void take(const std::shared_ptr<ResAsyncLoaderItem>& ready);
    // A deferred picture asked for since the start goes back to a thread to
    // be read and decoded; one still not asked for settles without pixels,
    // and is fetched again by its first consumer.
    void settleDeferred(const std::shared_ptr<ResAsyncLoaderItem>& ready);
    void settle(ResAsyncLoaderItem& ready);
    void advanceUploads();
    // The picture's texture is whole: its record takes it, its pixels go
    // back to be freed, and it settles.
    void finishUpload(std::deque<Upload>::iterator upload);
    // The decoded pixels of a picture now on the GPU go back to a loader
    // thread to be freed: giving a large picture's memory back to the
    // system takes a frame's worth of time.
    void giveBack(engine::intrusive_ptr<engine::MemoryTexture> picture);
    // On a loader thread: frees what was given back; with `untilAllBack`,
    // also waits for every picture still with the main thread (a thread
    // about to end), unless the loader stops.
    void freeGivenBack(bool untilAllBack);
    void threadEnded();
    bool stopped() const;
    bool overBudget() const;

    std::vector<Work> _pending;
    std::function<void()> _onDone;
    std::string _baseLocation;  // with its slash, taken at start
    std::string _dataFolder;
    Limits _limits;

    std::mutex _mutex;
    std::condition_variable _space;  // woken when delivery frees budget or on cancel
    std::deque<std::shared_ptr<ResAsyncLoaderItem>> _finished;
    uint64_t _bytesWaiting = 0;
    int32_t _inFlight = 0;
    int32_t _threadCount = 0;
    std::atomic<bool> _cancel{false};
    bool _doneCalled = false;  // under _mutex
    bool _local = false;       // one file thread, else network threads; set at start
    std::vector<engine::HttpRequestTask*> _transfers;  // under way, each held by its thread's fetch
    std::vector<std::thread> _threads;
    // Under _mutex: the threads whose body has returned, to be joined.
    std::vector<std::thread::id> _endedThreads;
    std::deque<Upload> _uploads;  // main thread only, in delivery order
    uint64_t _uploadBudgetLeft = 0;  // of this delivery step; main thread only
    uint64_t _uploadedInStep = 0;
    // Under _mutex: pictures handed to the main thread and not given back,
    // and those given back, to be freed here.
    int32_t _picturesOut = 0;
    std::vector<engine::intrusive_ptr<engine::MemoryTexture>> _givenBack;
};

}  // namespace bundle
