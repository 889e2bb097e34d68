#include "bundle/vek_res_sound.h"

#include <stdexcept>
#include <utility>

#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/script_resources.h"
#include "engine/res/resources.h"
#include "engine/sound/sound_sdl.h"
#include "engine/sound/sound_system.h"

namespace bundle {
namespace {

// The bundle's sound files are all Ogg Vorbis.
constexpr const char* kSoundExtension = "ogg";
// A record made here knows no length.
constexpr uint32_t kUnknownDuration = uint32_t(-1);

}  // namespace

VekResSound::VekResSound() = default;

VekResSound::~VekResSound() = default;

CachedFileInfoSound* VekResSound::soundRecord(CompiledResInfoItem& item) {
    if (!item.info) {
        auto record = std::make_shared<CachedFileInfoSound>();
        record->duration = kUnknownDuration;
        item.kind = kResKindSound;
        item.info = std::move(record);
    }
    return dynamic_cast<CachedFileInfoSound*>(item.info.get());
}

engine::intrusive_ptr<engine::ResSound> VekResSound::obtain(engine::Resources& collection,
                                                            const std::string& resolvedName, bool streaming) {
    ResCollector& collector = ResCollector::instance();
    const std::string lookupName = resolvedName + kSoundExtension;
    const std::shared_ptr<CompiledResInfoItem> item = collector.findSound(resolvedName, kSoundExtension);
    // An item of another kind (an image, a font) is refused before anything
    // is made or requested for it; one without content becomes a sound of
    // unknown length.
    if (item->kind != kResKindNone)
        requireKind(*item, kResKindSound, lookupName);
    const std::string key = collector.getCacheFileName(*item);
    if (VekResSound* shared = sharedAs<VekResSound>(collection, key, kResKindSound))
        return engine::intrusive_ptr<engine::ResSound>(shared);

    engine::intrusive_ptr<VekResSound> resource(new VekResSound());
    resource->setName(key);
    // The completion holds the resource until the item arrives; it may run
    // right here when the item was delivered before.
    ResAsyncLoader::requestItem(item, [resource, streaming](std::shared_ptr<CompiledResInfoItem> delivered) {
        resource->initFromItem(delivered, streaming);
    });
    collection.add(resource.get(), false);
    CachedFileInfoSound* record = soundRecord(*item);
    resource->_duration = record ? int32_t(record->duration) : -1;
    return resource;
}

void VekResSound::initFromItem(const std::shared_ptr<CompiledResInfoItem>& item, bool streaming) {
    _item = item;
    if (_item)
        init(ResCollector::instance().getCacheFileName(*_item), streaming);
    load();
    if (!_sound)
        getSound();
}

engine::Sound* VekResSound::getSound() {
    if (_sound)
        return _sound.get();
    if (!_item)
        return nullptr;
    CachedFileInfoSound* record = soundRecord(*_item);
    if (!record)
        return nullptr;
    engine::SoundSystem* system = engine::SoundSystem::instance;
    if (!system)
        return nullptr;
    std::shared_ptr<const std::vector<uint8_t>> bytes = record->sharedData();
    if (!bytes || bytes->empty())
        return nullptr;
    std::unique_ptr<engine::Sound> made = system->createSound(std::move(bytes), true);
    if (!made)
        return nullptr;
    _sound = std::move(made);
    if (auto* decoded = dynamic_cast<engine::SoundSDL*>(_sound.get()))
        decoded->setOwner(this);
    // The bytes stay in the record (shared) for the script worlds that come later.
    _item.reset();
    return _sound.get();
}

}  // namespace bundle
