#pragma once
// A sound whose encoded Ogg Vorbis file is an item of the compiled bundle,
// delivered by the asynchronous loader. Nothing is decoded when the bytes
// arrive: at its first play the sound is decoded whole on the sound
// system's decode thread, or, made streaming, decoded as each play goes,
// keeping a few seconds of samples whatever its length. Once no script
// holds it and nothing plays it, its samples are let go; the bytes stay in
// the item's record, shared with the decodes, so that a later play (or
// script world) decodes again without loading anything.
//
// Within one resource collection there is one such resource per item, kept
// under the item's cache file name. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "bundle/compiled_bundle.h"
#include "engine/sound/res_sound.h"
#include "engine/sound/sound_player_options.h"

namespace engine {
class Resources;
}

namespace bundle {

class VekResSound : public engine::ResSound {
public:
    // Waiting: no item, no sound, no known length.
    VekResSound();
    // Deletes the sound (which stops every channel still playing it).
    ~VekResSound() override;

    // The shared resource of the bundle item "<resolvedName>ogg" in the
    // collection: the one stored under the item's cache file name, or a new
    // one requested from the loader and added there. The extension is
    // joined without a dot, as the bundle's keys are formed.
    // Throws bundle::MissingResource (after the collector's log line) when
    // the bundle has no such item, and std::runtime_error when the item or
    // the resource kept under its name is not a sound ("resource 'x.ogg' is
    // a bitmap font, not a sound"): such a thing is never played as one.
    static engine::intrusive_ptr<engine::ResSound> obtain(engine::Resources& collection,
                                                          const std::string& resolvedName, bool streaming);

    // The decoded sound; made from the record's bytes when not made yet.
    // Null while the bytes have not arrived or no sound system runs; the
    // item is kept then, so that a later call tries again.
    engine::Sound* getSound() override;

    // The loader's completion: keeps the item, sets the engine's path and
    // streaming flag and counts a load; the decode waits for the first play.
    void initFromItem(const std::shared_ptr<CompiledResInfoItem>& item, bool streaming);

    // The bundle's length of the sound in ms; -1 when the bundle gives none.
    int32_t getDuration() const { return _duration; }

    // Default play options that scripts keep on the resource.
    const engine::PlayOptions& getOptions() const { return _options; }
    void setOptions(const engine::PlayOptions& options) { _options = options; }

    // The bundle item while the sound is not made; null while it is.
    const std::shared_ptr<CompiledResInfoItem>& getItem() const { return _item; }

    // The name the script asked for it by ("sfx/click.ogg"), and why no
    // sound can be made now: the file refused, not arrived, no sound system.
    std::string shownName() const override { return _shownName; }
    std::string whyNoSound() const override;

    // Lets the sound (and its samples) go when the collection's reference is
    // the last one; true when it did. The next play makes it again.
    bool releaseSamplesIfUnheld();

private:
    // The item's sound record, made empty (no length known) when the item
    // has none; null when the item holds a record of another kind.
    static CachedFileInfoSound* soundRecord(CompiledResInfoItem& item);

    std::unique_ptr<engine::Sound> _sound;
    std::shared_ptr<CompiledResInfoItem> _item;
    // The delivered item while the sound is made: its record keeps the bytes.
    std::shared_ptr<CompiledResInfoItem> _delivered;
    // The item asked for, to tell why it has not come (not kept alive here:
    // the loader's completion holds this resource until it comes).
    std::weak_ptr<CompiledResInfoItem> _requested;
    std::string _shownName;
    int32_t _duration = -1;
    engine::PlayOptions _options;
};

// Per frame, main thread: the samples of every sound of the collection that
// no script holds any more are let go.
void releaseUnheldSounds(engine::Resources& collection);

}  // namespace bundle
