#include "bundle/vek_res_sound.h"

#include <stdexcept>
#include <utility>

#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/script_resources.h"
#include "engine/res/resources.h"
#include "engine/sound/sound_name_scope.h"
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
    resource->_shownName = lookupName;
    resource->_requested = item;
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
    // Nothing is decoded here: a sound costs its samples from its first
    // play on, and a streamed one only a few seconds while it plays.
    if (!_sound)
        _item = item;
    if (item)
        init(ResCollector::instance().getCacheFileName(*item), streaming);
    load();
}

std::string VekResSound::whyNoSound() const {
    const std::shared_ptr<CompiledResInfoItem> item = _requested.lock();
    // The refusal itself: the error names the sound already.
    if (item && item->refused)
        return item->refusal.empty() ? std::string("its file is missing or damaged") : item->refusal;
    if (!engine::SoundSystem::instance)
        return "no sound system runs";
    if (item && !item->loaded)
        return "its file has not arrived yet";
    return {};
}

bool VekResSound::releaseSamplesIfUnheld() {
    // The collection's own reference is the only one: no script value and
    // no playing instance holds the sound. Its bytes stay in the record, so
    // a later play decodes it again.
    if (!_sound || getRefCounter() > 1 || !_delivered)
        return false;
    _sound.reset();
    _item = _delivered;
    return true;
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
    // Its decode's lines name the file as the script asked for it.
    const engine::sound::SoundNameScope named(_shownName);
    std::unique_ptr<engine::Sound> made =
        isStreaming() ? system->createStreamedSound(std::move(bytes)) : system->createSound(std::move(bytes), true);
    if (!made)
        return nullptr;
    _sound = std::move(made);
    if (auto* decoded = dynamic_cast<engine::SoundSDL*>(_sound.get()))
        decoded->setOwner(this);
    // The bytes stay in the record (shared) for the script worlds that come
    // later, and for this one should the samples be let go.
    _delivered = std::move(_item);
    return _sound.get();
}

void releaseUnheldSounds(engine::Resources& collection) {
    // Kept under their one name only (no short name), so the map's is the
    // collection's one reference.
    for (const auto& [name, resource] : collection.getNameMap())
        if (resource->getRefCounter() == 1)
            if (auto* sound = dynamic_cast<VekResSound*>(resource.get()))
                sound->releaseSamplesIfUnheld();
}

}  // namespace bundle
