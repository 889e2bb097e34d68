// The loader's side of pictures: decoded on its threads, put on the GPU in
// bands within the per-frame budget by the main thread (or, larger than a
// frame's budget, made on the texture maker's thread), their memory given
// back to its threads to be freed, and fetched again for a consumer that
// comes after the first took them (with the font that waits for them
// delivered again once they are back).
#include <algorithm>
#include <chrono>

#include "bundle/loader_pictures.h"
#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "engine/core/log.h"
#include "engine/render/video_driver.h"
#include "engine/res/load_context.h"

namespace bundle {

namespace {

// How often a thread waiting for pictures to come back looks at the run
// state's stop of loading (a cancel wakes it at once).
constexpr std::chrono::milliseconds kGiveBackPoll(100);

}  // namespace

bool ResAsyncLoader::fetchAgain(const std::vector<std::shared_ptr<CompiledResInfoItem>>& items) {
    const std::shared_ptr<ResAsyncLoader> loader = ResCollector::instance().loader;
    if (!loader || loader->stopped())
        return false;
    std::vector<Work> again;
    for (const std::shared_ptr<CompiledResInfoItem>& item : items) {
        if (!item || !item->loaded || static_cast<size_t>(item->markBlock) >= loader->blockPending.size())
            continue;
        item->loaded = false;
        ++loader->totalFiles;
        loader->totalSize += static_cast<int32_t>(item->size);
        ++loader->blockPending[static_cast<size_t>(item->markBlock)];
        again.push_back(Work{item, 0, holdsPicture(*item), item->shownName});
    }
    if (again.empty())
        return false;
    {
        std::lock_guard<std::mutex> lock(loader->_mutex);
        for (Work& work : again)
            loader->_pending.push_back(std::move(work));
    }
    // A thread of its own: those of the start may be past their last look
    // at the queue.
    if (loader->_local)
        loader->startFileThread();
    else
        loader->startNetworkThread();
    return true;
}

bool ResAsyncLoader::deliverAgain(const std::shared_ptr<CompiledResInfoItem>& item) {
    const std::shared_ptr<ResAsyncLoader> loader = ResCollector::instance().loader;
    if (!loader || loader->stopped() || !item || !item->loaded ||
        static_cast<size_t>(item->markBlock) >= loader->blockPending.size())
        return false;
    item->loaded = false;
    ++loader->totalFiles;
    loader->totalSize += static_cast<int32_t>(item->size);
    ++loader->blockPending[static_cast<size_t>(item->markBlock)];
    // Nothing to take: its record keeps what its first consumer left.
    auto again = std::make_shared<ResAsyncLoaderItem>();
    again->item = item;
    again->decoded = true;
    again->counted = true;
    std::lock_guard<std::mutex> lock(loader->_mutex);
    loader->_finished.push_back(std::move(again));
    return true;
}

void ResAsyncLoader::handOver(const Work& work, std::vector<uint8_t>&& bytes, const std::string& path,
                              bool simpleFirst) {
    auto finished = std::make_shared<ResAsyncLoaderItem>();
    finished->item = work.item;
    if (work.deferred) {
        finished->deferred = true;
        finished->decoded = true;
    } else if (work.picture) {
        // Its lines name the picture as the game's author wrote it, and the
        // item's file where that is not known.
        const std::string& shown = work.source.empty() ? path : work.source;
        LoadedPicture loaded = decodeLoadedPicture(bytes, shown);
        const std::string itemFile = shown == path ? "" : " (item file '" + path + "')";
        if (!loaded.pixels) {
            engine::log::error(loaded.problem + itemFile + "; that item is left out");
            refuse(work.item, loaded.problem);
            return;
        }
        // Delivered all the same, as the empty picture: its consumers get
        // the frame its record describes, and this is the one line of it.
        if (loaded.damaged)
            engine::log::error(loaded.problem + itemFile + "; it is shown empty, at its published size");
        finished->picture = std::move(loaded.pixels);
        finished->damaged = loaded.damaged;
        finished->heldBytes = pictureBytes(*finished->picture);
        finished->decoded = true;
    } else {
        finished->data = std::move(bytes);
        finished->heldBytes = finished->data.size();
    }
    deliver(std::move(finished), simpleFirst);
}

void ResAsyncLoader::giveBack(engine::intrusive_ptr<engine::MemoryTexture> picture) {
    std::lock_guard<std::mutex> lock(_mutex);
    --_picturesOut;
    // Without a GPU the picture stays with its record: nothing comes back.
    if (picture)
        _givenBack.push_back(std::move(picture));
    _space.notify_all();
}

void ResAsyncLoader::freeGivenBack(bool untilAllBack) {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        if (!_givenBack.empty()) {
            std::vector<engine::intrusive_ptr<engine::MemoryTexture>> spent;
            spent.swap(_givenBack);
            lock.unlock();
            spent.clear();
            lock.lock();
            continue;
        }
        if (!untilAllBack || _picturesOut <= 0 || _cancel)
            return;
        _space.wait_for(lock, kGiveBackPoll, [this] { return _cancel.load() || !_givenBack.empty() || _picturesOut <= 0; });
        // The run state has its own lock: never taken under this one.
        lock.unlock();
        const bool stop = stopped();
        lock.lock();
        if (stop)
            return;
    }
}

void ResAsyncLoader::settleDeferred(const std::shared_ptr<ResAsyncLoaderItem>& ready) {
    CompiledResInfoItem& item = *ready->item;
    if (item.onLoaded.empty()) {
        settle(*ready);
        return;
    }
    // Still counted as on its way: the same item, now read whole.
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _pending.push_back(Work{ready->item, 0, holdsPicture(item), item.shownName, false});
    }
    if (_local)
        startFileThread();
    else
        startNetworkThread();
}

void ResAsyncLoader::take(const std::shared_ptr<ResAsyncLoaderItem>& ready) {
    CompiledResInfoItem& item = *ready->item;
    if (ready->deferred) {
        settleDeferred(ready);
        return;
    }
    auto* record = dynamic_cast<CachedFileInfoImage*>(item.info.get());
    if (!ready->picture || !record || !engine::IVideoDriver::instance()) {
        if (ready->picture) {
            if (record) {
                record->image = std::move(ready->picture);
                record->damaged = ready->damaged;
            }
            giveBack(std::move(ready->picture));
        }
        settle(*ready);
        return;
    }
    // On the GPU before it counts as delivered: what its consumers see
    // until then is what they see of any item still on its way.
    engine::spNativeTexture texture = engine::newNativeTexture();
    texture->setName(ResCollector::instance().getCacheFileName(item));
    Upload upload{ready, engine::BandedTextureUpload(ready->picture, texture), {}};
    // One that a frame's upload does not hold is made on the maker's
    // thread: the GL's making of its texture alone (the driver clearing
    // its memory) would hold a frame.
    engine::TextureMaker* maker = engine::TextureMaker::instance();
    if (maker && upload.bands.totalBytes() > _limits.uploadBytesPerFrame)
        upload.madeElsewhere = engine::TextureOrder(maker->make(ready->picture));
    _uploads.push_back(std::move(upload));
    advanceUploads();
}

void ResAsyncLoader::finishUpload(std::deque<Upload>::iterator upload) {
    const std::shared_ptr<ResAsyncLoaderItem> ready = std::move(upload->ready);
    auto* record = dynamic_cast<CachedFileInfoImage*>(ready->item->info.get());
    record->texture = upload->bands.target();
    record->image = nullptr;
    record->damaged = ready->damaged;
    _uploads.erase(upload);
    giveBack(std::move(ready->picture));
    settle(*ready);
}

void ResAsyncLoader::advanceUploads() {
    // Those made elsewhere as they come, in any order; one the maker could
    // not make goes up in bands here instead.
    for (auto upload = _uploads.begin(); upload != _uploads.end();) {
        engine::TextureMaker::Made made;
        if (!upload->madeElsewhere || !upload->madeElsewhere.take(made) || !made.name) {
            ++upload;
            continue;
        }
        upload->bands.target()->init(engine::NativeTextureHandle(made.name), made.width, made.height, made.format);
        finishUpload(upload);
        upload = _uploads.begin();
    }
    for (auto upload = _uploads.begin(); upload != _uploads.end() && _uploadBudgetLeft > 0;) {
        if (upload->madeElsewhere) {
            ++upload;
            continue;
        }
        // Only the first band of a step may go over the budget, by one row.
        const uint64_t uploaded = upload->bands.step(_uploadBudgetLeft, _uploadedInStep == 0);
        if (uploaded == 0 && !upload->bands.done())
            return;
        _uploadedInStep += uploaded;
        _uploadBudgetLeft -= std::min(_uploadBudgetLeft, uploaded);
        if (!upload->bands.done())
            return;
        finishUpload(upload);
        upload = _uploads.begin();
    }
}

}  // namespace bundle
