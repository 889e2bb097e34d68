#pragma once
// Plays animations on numbered tracks and mixes between them. Each track has
// a current entry, a queue of entries that follow it (each with its delay),
// and the entries it is mixing out of. Higher tracks apply over lower ones.
//
// Entries come from a pool that the state owns; an entry that has ended goes
// back to the pool and may be handed out again. Every hand-out raises the
// entry's generation, so a holder that kept (entry, generation) can tell that
// its entry is no longer the one it got.
#include <cfloat>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "spine/animation.h"

namespace spine {

class AnimationState;
class SkeletonData;
class Skeleton;

// Default and per-pair mix durations between the animations of one skeleton data.
class AnimationStateData {
public:
    explicit AnimationStateData(const SkeletonData* skeletonData) : _skeletonData(skeletonData) {}

    const SkeletonData* getSkeletonData() const { return _skeletonData; }
    void setDefaultMix(float mix) { _defaultMix = mix; }
    float getDefaultMix() const { return _defaultMix; }
    void setMix(const Animation* from, const Animation* to, float duration) { _mixes[{from, to}] = duration; }
    // false when either name is unknown.
    bool setMix(std::string_view from, std::string_view to, float duration);
    float getMix(const Animation* from, const Animation* to) const;

private:
    const SkeletonData* _skeletonData;
    float _defaultMix = 0;
    std::map<std::pair<const Animation*, const Animation*>, float> _mixes;
};

enum class EventType : uint8_t { Start, Interrupt, End, Complete, Dispose, Event };

class TrackEntry {
public:
    int getTrackIndex() const { return _trackIndex; }
    const Animation* getAnimation() const { return _animation; }
    uint32_t getGeneration() const { return _generation; }
    bool isInUse() const { return _inUse; }

    bool getLoop() const { return _loop; }
    void setLoop(bool loop) { _loop = loop; }
    bool getHoldPrevious() const { return _holdPrevious; }
    void setHoldPrevious(bool hold) { _holdPrevious = hold; }
    float getDelay() const { return _delay; }
    void setDelay(float delay) { _delay = delay; }
    float getTrackTime() const { return _trackTime; }
    void setTrackTime(float time) { _trackTime = time; }
    float getTrackEnd() const { return _trackEnd; }
    void setTrackEnd(float end) { _trackEnd = end; }
    float getAnimationStart() const { return _animationStart; }
    void setAnimationStart(float start) { _animationStart = start; }
    float getAnimationEnd() const { return _animationEnd; }
    void setAnimationEnd(float end) { _animationEnd = end; }
    float getAnimationLast() const { return _animationLast; }
    void setAnimationLast(float last) {
        _animationLast = last;
        _nextAnimationLast = last;
    }
    // The time within the animation: the track time wrapped (looping) or
    // held at the end.
    float getAnimationTime() const;
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float scale) { _timeScale = scale; }
    float getAlpha() const { return _alpha; }
    void setAlpha(float alpha) { _alpha = alpha; }
    float getEventThreshold() const { return _eventThreshold; }
    void setEventThreshold(float v) { _eventThreshold = v; }
    float getAttachmentThreshold() const { return _attachmentThreshold; }
    void setAttachmentThreshold(float v) { _attachmentThreshold = v; }
    float getDrawOrderThreshold() const { return _drawOrderThreshold; }
    void setDrawOrderThreshold(float v) { _drawOrderThreshold = v; }
    TrackEntry* getNext() const { return _next; }
    bool isComplete() const { return _trackTime >= _animationEnd - _animationStart; }
    float getMixTime() const { return _mixTime; }
    void setMixTime(float v) { _mixTime = v; }
    float getMixDuration() const { return _mixDuration; }
    void setMixDuration(float v) { _mixDuration = v; }
    MixBlend getMixBlend() const { return _mixBlend; }
    void setMixBlend(MixBlend blend) { _mixBlend = blend; }
    TrackEntry* getMixingFrom() const { return _mixingFrom; }
    TrackEntry* getMixingTo() const { return _mixingTo; }
    // Forgets which way rotations were going, so the next mix takes the shortest way.
    void resetRotationDirections() { _timelinesRotation.clear(); }

private:
    friend class AnimationState;
    enum Mode : uint8_t { Subsequent, First, HoldSubsequent, HoldFirst, HoldMix };

    void reset();

    const Animation* _animation = nullptr;
    TrackEntry* _next = nullptr;
    TrackEntry* _mixingFrom = nullptr;
    TrackEntry* _mixingTo = nullptr;
    int _trackIndex = 0;
    uint32_t _generation = 0;
    bool _inUse = false;
    bool _loop = false, _holdPrevious = false;
    float _eventThreshold = 0, _attachmentThreshold = 0, _drawOrderThreshold = 0;
    float _animationStart = 0, _animationEnd = 0, _animationLast = -1, _nextAnimationLast = -1;
    float _delay = 0, _trackTime = 0, _trackLast = -1, _nextTrackLast = -1, _trackEnd = FLT_MAX, _timeScale = 1;
    float _alpha = 1, _mixTime = 0, _mixDuration = 0, _interruptAlpha = 1, _totalAlpha = 0;
    MixBlend _mixBlend = MixBlend::Replace;
    std::vector<uint8_t> _timelineMode;
    std::vector<TrackEntry*> _timelineHoldMix;
    std::vector<float> _timelinesRotation;
};

class AnimationState {
public:
    // Tracks beyond this index are refused (set and add answer null).
    static constexpr int kMaxTracks = 64;

    explicit AnimationState(const AnimationStateData* data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void update(float delta);
    // Poses the skeleton; false when no track applied anything.
    bool apply(Skeleton& skeleton);

    // Null for an unknown name or a track outside 0..kMaxTracks-1.
    TrackEntry* setAnimation(int track, std::string_view name, bool loop);
    TrackEntry* setAnimation(int track, const Animation* animation, bool loop);
    TrackEntry* addAnimation(int track, std::string_view name, bool loop, float delay);
    TrackEntry* addAnimation(int track, const Animation* animation, bool loop, float delay);
    TrackEntry* setEmptyAnimation(int track, float mixDuration);
    TrackEntry* addEmptyAnimation(int track, float mixDuration, float delay);
    void setEmptyAnimations(float mixDuration);
    void clearTracks();
    void clearTrack(int track);
    TrackEntry* getCurrent(int track) const;
    const std::vector<TrackEntry*>& getTracks() const { return _tracks; }

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float scale) { _timeScale = scale; }
    const AnimationStateData* getData() const { return _data; }

    // Called for every start, interrupt, end, completion, disposal and fired
    // event, after the state's own step (never inside it).
    using Listener = std::function<void(AnimationState&, EventType, TrackEntry&, const Event*)>;
    void setListener(Listener listener) { _listener = std::move(listener); }

    // The animation with no timelines that empty entries play.
    static const Animation& emptyAnimation();

private:
    struct Queued {
        EventType type;
        TrackEntry* entry;
        const Event* event;
    };

    TrackEntry* expandToIndex(int index);
    TrackEntry* newEntry(int track, const Animation* animation, bool loop, TrackEntry* last);
    void setCurrent(int index, TrackEntry* current, bool interrupt);
    void disposeNext(TrackEntry* entry);
    bool updateMixingFrom(TrackEntry* to, float delta);
    float applyMixingFrom(TrackEntry* to, Skeleton& skeleton, MixBlend blend);
    void applyRotateTimeline(const RotateTimeline& timeline, Skeleton& skeleton, float time, float alpha,
                             MixBlend blend, std::vector<float>& rotations, size_t at, bool firstFrame);
    void queueEvents(TrackEntry* entry, float animationTime);
    void animationsChanged() { _animationsChanged = true; }
    void computeHold(TrackEntry* entry);
    void queue(EventType type, TrackEntry* entry, const Event* event = nullptr);
    void drain();

    const AnimationStateData* _data;
    std::vector<TrackEntry*> _tracks;
    std::vector<std::unique_ptr<TrackEntry>> _pool;
    std::vector<TrackEntry*> _free;
    std::vector<const Event*> _events;
    std::vector<Queued> _queue;
    std::vector<int> _propertyIds;
    Listener _listener;
    float _timeScale = 1;
    bool _animationsChanged = false;
    bool _draining = false;
};

}  // namespace spine
