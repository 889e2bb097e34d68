/*
 * Builds sound resources from XML elements and makes their playable object on demand.
 * createResSound(), registered under the element name, stores only name, path and streaming flag;
 * getSound() later asks the sound system for the object and caches it in _sound.
 */
#include "engine/sound/res_sound.h"

#include <cstdint>
#include <vector>

#include "engine/core/path.h"
#include "engine/fs/file.h"
#include "engine/res/resources.h"
#include "engine/sound/sound_name_scope.h"
#include "engine/sound/sound_sdl.h"
#include "engine/sound/sound_system.h"

namespace engine {
namespace {

constexpr const char* kElementName = "sound";

}  // namespace

ResSound::ResSound() = default;

ResSound::~ResSound() = default;

bool ResSound::init(const std::string& path, bool streaming) {
    _streaming = streaming;
    _path = path::normalizeToString(path);
    return true;
}

Sound* ResSound::getSound() {
    if (_sound)
        return _sound.get();
    SoundSystem* system = SoundSystem::instance;
    if (!system)
        return nullptr;
    // This must stay alive across the creation below: a SoundDecode copies the current name note
    // when it is constructed, for its later log lines.
    const sound::SoundNameScope named(_path);
    if (_streaming) {
        _sound = system->createStreamSound(_path);
    } else {
        file::ByteBuffer bytes;
        file::readFile(_path, bytes, ReportError);
        // The bytes go into shared ownership because a decode on another thread may still read
        // them after this function returns. An empty file makes no sound, just as a failed read
        // does.
        if (!bytes.empty())
            _sound = system->createSound(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), true);
    }
    // The cast gives null both for a missing sound and for another kind of Sound, so neither gets
    // an owner.
    if (auto* made = dynamic_cast<SoundSDL*>(_sound.get()))
        made->setOwner(this);
    return _sound.get();
}

void ResSound::addResourceType() { Resources::addResourceType(&createResSound, kElementName); }

void ResSound::removeResourceType() { Resources::removeResourceType(kElementName); }

intrusive_ptr<Resource> createResSound(ResourceBuildContext& context) {
    intrusive_ptr<ResSound> resource(new ResSound());
    const pugi::xml_node element = context.cursor.getElement();
    const std::string file = element.attribute("file").as_string();
    // pugixml's reading of a boolean: true when the text starts with 1, t, T, y or Y.
    const bool streaming = element.attribute("streaming").as_bool(resource->isStreaming());
    resource->setName(makeResourceName(element, file, std::string()));
    resource->init(context.cursor.getPath() + file, streaming);
    resource->setElement(element);
    // Without a collection the resource is registered nowhere and lives only through the returned
    // pointer.
    if (context.resources)
        context.resources->add(resource.get(), false);
    return resource;
}

void registerSoundResourceType() { ResSound::addResourceType(); }

void unregisterSoundResourceType() { ResSound::removeResourceType(); }

}  // namespace engine
