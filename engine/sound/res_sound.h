#pragma once
// The resource behind the "sound" element of resource descriptions. Its file
// becomes a playable sound on first use and stays decoded until the resource
// is destroyed; loading and unloading the resource change nothing.
#include <memory>
#include <string>

#include "engine/res/resource.h"
#include "engine/res/resource_build_context.h"
#include "engine/sound/sound.h"

namespace engine {

class ResSound : public Resource {
public:
    ResSound();
    // Deletes the sound, which first stops every channel still playing it.
    ~ResSound() override;

    // Stores the flag and the normalised path; the name is left alone.
    bool init(const std::string& path, bool streaming);

    void onLoad(LoadResourcesContext* context) override {}
    void onUnload() override {}

    // The sound, made on the first call: a streamed sound when streaming,
    // else the decoded file. Null while none can be made (no open audio
    // device, the file unreadable); a later call tries again.
    virtual Sound* getSound();

    const std::string& getPath() const { return _path; }
    // The sound as its author wrote its path, for the lines and errors
    // about it: the description's path here.
    virtual std::string shownName() const { return _path.empty() ? getName() : _path; }
    // Why getSound() gives nothing now, for the error of a play; empty when
    // nothing more is known.
    virtual std::string whyNoSound() const { return {}; }
    bool isStreaming() const { return _streaming; }

    // Registers / removes the element type "sound" in the resource type registry.
    static void addResourceType();
    static void removeResourceType();

private:
    std::string _path;
    bool _streaming = false;
    std::unique_ptr<Sound> _sound;
};

using spResSound = intrusive_ptr<ResSound>;

// The creator of the element "sound": attributes "file" and "streaming".
intrusive_ptr<Resource> createResSound(ResourceBuildContext& context);

// The host's first-frame initialisation and its release call these.
void registerSoundResourceType();
void unregisterSoundResourceType();

}  // namespace engine
