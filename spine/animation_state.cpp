/*
 * Plays animations on numbered tracks and mixes each into the next on a skeleton. A track holds
 * its current entry; _next leads to queued entries, _mixingFrom to those fading out, and _mixingTo
 * back again. A frame runs update, which advances times and swaps entries, and then apply, which
 * poses the skeleton and records the times that the following update takes over as the last ones.
 * Changes are queued as events, and drain hands them to the listener and is the one place where
 * ended entries go back to the free list.
 */
#include "spine/animation_state.h"

#include <algorithm>
#include <cmath>

#include "spine/skeleton.h"
#include "spine/skeleton_data.h"

namespace spine {

// Nothing is stored unless both names are found; without skeleton data no name is.
bool AnimationStateData::setMix(std::string_view from, std::string_view to, float duration) {
    const Animation* a = _skeletonData ? _skeletonData->findAnimation(from) : nullptr;
    const Animation* b = _skeletonData ? _skeletonData->findAnimation(to) : nullptr;
    if (!a || !b)
        return false;
    setMix(a, b, duration);
    return true;
}

// The pair is ordered, so a duration set for one direction does not serve the other, which gets
// the default.
float AnimationStateData::getMix(const Animation* from, const Animation* to) const {
    const auto found = _mixes.find({from, to});
    return found == _mixes.end() ? _defaultMix : found->second;
}

// With start 1, end 3 and track time 5, a loop gives fmod(5, 2) + 1 = 2, while a single play stops
// at 3. The zero duration check keeps fmod from dividing by 0 and yielding NaN.
float TrackEntry::getAnimationTime() const {
    if (_loop) {
        const float duration = _animationEnd - _animationStart;
        if (duration == 0)
            return _animationStart;
        return std::fmod(_trackTime, duration) + _animationStart;
    }
    return std::min(_trackTime + _animationStart, _animationEnd);
}

// The generation survives the wipe so that it keeps rising over all uses of the entry; newEntry
// and drain each raise it by one.
void TrackEntry::reset() {
    const uint32_t generation = _generation;
    std::vector<uint8_t> modes = std::move(_timelineMode);
    std::vector<TrackEntry*> holds = std::move(_timelineHoldMix);
    std::vector<float> rotations = std::move(_timelinesRotation);
    *this = TrackEntry();
    _generation = generation;
    // The lists keep their room, so a reused entry allocates nothing.
    _timelineMode = std::move(modes);
    _timelineMode.clear();
    _timelineHoldMix = std::move(holds);
    _timelineHoldMix.clear();
    _timelinesRotation = std::move(rotations);
    _timelinesRotation.clear();
}

// One shared object with no timelines and no duration. Its address stays the same, so it can serve
// as a key in the mix table like any other animation.
const Animation& AnimationState::emptyAnimation() {
    static const Animation empty("<empty>", {}, 0);
    return empty;
}

// The data may be null: lookups by name then find nothing and new entries get a mix duration of 0.
AnimationState::AnimationState(const AnimationStateData* data) : _data(data) {
    _events.reserve(16);
    _queue.reserve(16);
}

AnimationState::~AnimationState() = default;

// Returns null both for an empty track and for one just created. The index must not be negative,
// which setAnimation and addAnimation check beforehand.
TrackEntry* AnimationState::expandToIndex(int index) {
    if (size_t(index) < _tracks.size())
        return _tracks[size_t(index)];
    _tracks.resize(size_t(index) + 1, nullptr);
    return nullptr;
}

TrackEntry* AnimationState::getCurrent(int track) const {
    return track >= 0 && size_t(track) < _tracks.size() ? _tracks[size_t(track)] : nullptr;
}

// Released entries are reused before the pool grows. The pool holds each entry through its own
// pointer, so entries keep their address when the pool reallocates. Without a previous entry there
// is nothing to mix from and the mix duration is 0.
TrackEntry* AnimationState::newEntry(int track, const Animation* animation, bool loop, TrackEntry* last) {
    TrackEntry* entry;
    if (!_free.empty()) {
        entry = _free.back();
        _free.pop_back();
    } else {
        _pool.push_back(std::make_unique<TrackEntry>());
        entry = _pool.back().get();
    }
    entry->reset();
    ++entry->_generation;
    entry->_inUse = true;
    entry->_trackIndex = track;
    entry->_animation = animation;
    entry->_loop = loop;
    entry->_animationEnd = animation->getDuration();
    entry->_mixDuration = last && _data ? _data->getMix(last->_animation, animation) : 0;
    return entry;
}

// These three events change which entries take part in mixing, so apply must work out the timeline
// modes again. The listener hears nothing until drain runs.
void AnimationState::queue(EventType type, TrackEntry* entry, const Event* event) {
    if (type == EventType::End || type == EventType::Dispose || type == EventType::Interrupt)
        _animationsChanged = true;
    _queue.push_back({type, entry, event});
}

// A listener that changes tracks gets here again; the guard returns at once and the outer loop
// delivers the added events in order.
void AnimationState::drain() {
    if (_draining)
        return;
    _draining = true;
    // Listeners may queue more; the list is read by index as it grows.
    for (size_t i = 0; i < _queue.size(); ++i) {
        // Copied, because a listener may add to the queue and make it reallocate.
        const Queued q = _queue[i];
        if (_listener)
            _listener(*this, q.type, *q.entry, q.event);
        if (q.type == EventType::End && _listener)
            _listener(*this, EventType::Dispose, *q.entry, nullptr);
        // The entry is released only after the listener has seen it, and an End is followed at
        // once by its Dispose. From here newEntry may hand the same entry out again.
        if (q.type == EventType::End || q.type == EventType::Dispose) {
            q.entry->_inUse = false;
            ++q.entry->_generation;
            _free.push_back(q.entry);
        }
    }
    _queue.clear();
    _draining = false;
}

// Queued entries never started, so they get a Dispose without an End. The chain stays readable
// meanwhile because drain has not yet released anything.
void AnimationState::disposeNext(TrackEntry* entry) {
    for (TrackEntry* next = entry->_next; next;) {
        TrackEntry* after = next->_next;
        queue(EventType::Dispose, next);
        next = after;
    }
    entry->_next = nullptr;
}

// Puts the entry on the track and links the old one as the source of its mix. If the old entry was
// itself 0.1 into a 0.4 mix, the new entry's interrupt alpha is multiplied by 0.25. It leaves the
// drain to its callers, so the events come out after all links are set.
void AnimationState::setCurrent(int index, TrackEntry* current, bool interrupt) {
    TrackEntry* from = expandToIndex(index);
    _tracks[size_t(index)] = current;
    if (from) {
        if (interrupt)
            queue(EventType::Interrupt, from);
        current->_mixingFrom = from;
        from->_mixingTo = current;
        current->_mixTime = 0;
        // A mix interrupted part way keeps only what it had mixed in.
        if (from->_mixingFrom && from->_mixDuration > 0)
            current->_interruptAlpha *= std::min(1.0f, from->_mixTime / from->_mixDuration);
        // An empty list makes the next application count as the first frame, so the outgoing
        // rotations choose their direction afresh.
        from->_timelinesRotation.clear();
    }
    queue(EventType::Start, current);
    _animationsChanged = true;
}

TrackEntry* AnimationState::setAnimation(int track, std::string_view name, bool loop) {
    const SkeletonData* data = _data ? _data->getSkeletonData() : nullptr;
    const Animation* animation = data ? data->findAnimation(name) : nullptr;
    return animation ? setAnimation(track, animation, loop) : nullptr;
}

// Replaces whatever the track plays and drops its queued entries. Returns null, with nothing
// changed, for a track out of range or a null animation.
TrackEntry* AnimationState::setAnimation(int track, const Animation* animation, bool loop) {
    if (track < 0 || track >= kMaxTracks || !animation)
        return nullptr;
    bool interrupt = true;
    TrackEntry* current = expandToIndex(track);
    if (current) {
        // The value stays -1 until apply has posed the entry once.
        if (current->_nextTrackLast == -1) {
            // Never applied: replace it outright, mixing from what it mixed from.
            _tracks[size_t(track)] = current->_mixingFrom;
            // The link back must go, or the older entry would point at one that is about to be
            // released.
            TrackEntry* previous = current->_mixingFrom;
            if (previous)
                previous->_mixingTo = nullptr;
            queue(EventType::Interrupt, current);
            disposeNext(current);
            current->_mixingFrom = nullptr;
            queue(EventType::End, current);
            current = previous;
            // The older entry was already interrupted when the skipped one took its place, so it
            // gets no second Interrupt.
            interrupt = false;
        } else {
            disposeNext(current);
        }
    }
    // Taken before the drain, so the new entry cannot be one whose End is still waiting in the
    // queue.
    TrackEntry* entry = newEntry(track, animation, loop, current);
    setCurrent(track, entry, interrupt);
    drain();
    return entry;
}

TrackEntry* AnimationState::addAnimation(int track, std::string_view name, bool loop, float delay) {
    const SkeletonData* data = _data ? _data->getSkeletonData() : nullptr;
    const Animation* animation = data ? data->findAnimation(name) : nullptr;
    return animation ? addAnimation(track, animation, loop, delay) : nullptr;
}

// Appends to the end of the track's queue, or starts at once on an empty track, where a positive
// delay is then counted down by update. For a queued entry the delay is a point in the previous
// entry's track time.
TrackEntry* AnimationState::addAnimation(int track, const Animation* animation, bool loop, float delay) {
    if (track < 0 || track >= kMaxTracks || !animation)
        return nullptr;
    TrackEntry* last = expandToIndex(track);
    if (last)
        while (last->_next)
            last = last->_next;
    TrackEntry* entry = newEntry(track, animation, loop, last);
    if (!last) {
        setCurrent(track, entry, true);
        drain();
    } else {
        last->_next = entry;
        if (delay <= 0) {
            // Start when the previous entry ends, less the mix.
            const float duration = last->_animationEnd - last->_animationStart;
            // For a loop of length 2 at track time 5, a delay of 0 becomes 2 * (1 + 2) = 6, the
            // end of the running pass; a mix of 0.2 brings it to 5.8. A negative delay moves the
            // start earlier still. With no duration there is no end to wait for, so the next entry
            // is due at the current track time.
            if (duration != 0) {
                if (last->_loop)
                    delay += duration * float(1 + int(last->_trackTime / duration));
                else
                    delay += std::max(duration, last->_trackTime);
                delay -= _data ? _data->getMix(last->_animation, animation) : 0;
            } else {
                delay = last->_trackTime;
            }
        }
    }
    entry->_delay = delay;
    return entry;
}

// Fades the track out: the empty animation mixes in over the given time, and as its track end is
// the same time, update can then clear the track.
TrackEntry* AnimationState::setEmptyAnimation(int track, float mixDuration) {
    TrackEntry* entry = setAnimation(track, &emptyAnimation(), false);
    if (entry) {
        entry->_mixDuration = mixDuration;
        entry->_trackEnd = mixDuration;
    }
    return entry;
}

TrackEntry* AnimationState::addEmptyAnimation(int track, float mixDuration, float delay) {
    if (delay <= 0)
        delay -= mixDuration;
    TrackEntry* entry = addAnimation(track, &emptyAnimation(), false, delay);
    if (entry) {
        entry->_mixDuration = mixDuration;
        entry->_trackEnd = mixDuration;
    }
    return entry;
}

void AnimationState::setEmptyAnimations(float mixDuration) {
    for (size_t i = 0; i < _tracks.size(); ++i)
        if (_tracks[i])
            setEmptyAnimation(int(i), mixDuration);
}

void AnimationState::clearTracks() {
    for (size_t i = 0; i < _tracks.size(); ++i)
        clearTrack(int(i));
    _tracks.clear();
    drain();
}

// Ends the current entry and each one it was still mixing from, and disposes the queued ones. The
// skeleton is not touched, so it keeps the pose last applied.
void AnimationState::clearTrack(int track) {
    if (track < 0 || size_t(track) >= _tracks.size())
        return;
    TrackEntry* current = _tracks[size_t(track)];
    if (!current)
        return;
    queue(EventType::End, current);
    disposeNext(current);
    TrackEntry* entry = current;
    while (TrackEntry* from = entry->_mixingFrom) {
        queue(EventType::End, from);
        // Links are cut while walking, so no released entry stays reachable through another.
        entry->_mixingFrom = nullptr;
        entry->_mixingTo = nullptr;
        entry = from;
    }
    entry->_mixingTo = nullptr;
    _tracks[size_t(track)] = nullptr;
    drain();
}

// Advances every track by the scaled time, starts queued entries that are due and retires finished
// ones. It poses nothing; events wait for the drain at the end.
void AnimationState::update(float delta) {
    delta *= _timeScale;
    for (size_t i = 0; i < _tracks.size(); ++i) {
        TrackEntry* current = _tracks[i];
        if (!current)
            continue;
        // What the last apply reached becomes the start of the span in which the coming apply
        // looks for events and completion.
        current->_animationLast = current->_nextAnimationLast;
        current->_trackLast = current->_nextTrackLast;
        float currentDelta = delta * current->_timeScale;
        if (current->_delay > 0) {
            current->_delay -= currentDelta;
            if (current->_delay > 0)
                continue;
            // Time beyond the delay is not lost: a delay of 0.2 and a step of 0.5 leave 0.3 to
            // play.
            currentDelta = -current->_delay;
            current->_delay = 0;
        }
        TrackEntry* next = current->_next;
        if (next) {
            // The queued entry starts once the current one has played past its delay.
            const float nextTime = current->_trackLast - next->_delay;
            // The test uses the time last applied, not the time reached now. With a last time of
            // 1.2, a delay of 1.0, a step of 0.1 and scales of 1, the next entry starts at 0.2 +
            // 0.1 = 0.3, as if it had begun on the exact moment.
            if (nextTime >= 0) {
                next->_delay = 0;
                next->_trackTime +=
                    current->_timeScale == 0 ? 0 : (nextTime / current->_timeScale + delta) * next->_timeScale;
                current->_trackTime += currentDelta;
                current->_next = nullptr;
                setCurrent(int(i), next, true);
                // The continue below skips updateMixingFrom for this frame, so the mix times of
                // the whole chain are advanced here.
                while (next->_mixingFrom) {
                    next->_mixTime += delta;
                    next = next->_mixingFrom;
                }
                continue;
            }
        } else if (current->_trackLast >= current->_trackEnd && !current->_mixingFrom) {
            // The track goes only after an application at or past its end and once no older entry
            // is fading, so that the last pose has been set.
            _tracks[i] = nullptr;
            queue(EventType::End, current);
            disposeNext(current);
            continue;
        }
        if (current->_mixingFrom && updateMixingFrom(current, delta)) {
            // Every entry mixed from has finished.
            TrackEntry* from = current->_mixingFrom;
            current->_mixingFrom = nullptr;
            if (from)
                from->_mixingTo = nullptr;
            while (from) {
                TrackEntry* older = from->_mixingFrom;
                queue(EventType::End, from);
                from = older;
            }
        }
        current->_trackTime += currentDelta;
    }
    drain();
}

// Updates the chain from the oldest entry up and returns true when everything mixed from may be
// ended. The mix time must be above 0, so even a mix without duration lasts until a later update.
bool AnimationState::updateMixingFrom(TrackEntry* to, float delta) {
    TrackEntry* from = to->_mixingFrom;
    if (!from)
        return true;
    const bool finished = updateMixingFrom(from, delta);
    from->_animationLast = from->_nextAnimationLast;
    from->_trackLast = from->_nextTrackLast;
    if (to->_mixTime > 0 && to->_mixTime >= to->_mixDuration) {
        // Mixed in fully: the entry mixed from is done once it has been applied.
        if (from->_totalAlpha == 0 || to->_mixDuration == 0) {
            // The finished entry is taken out of the middle of the chain: the newer one now mixes
            // directly from the older one and inherits the interrupt alpha that belonged to that
            // mix.
            to->_mixingFrom = from->_mixingFrom;
            if (from->_mixingFrom)
                from->_mixingFrom->_mixingTo = to;
            to->_interruptAlpha = from->_interruptAlpha;
            from->_mixingFrom = nullptr;
            queue(EventType::End, from);
        }
        return finished;
    }
    from->_trackTime += delta * from->_timeScale;
    to->_mixTime += delta;
    return false;
}

// Poses the skeleton track by track, so higher tracks work on the result of lower ones. Returns
// false when no track had an entry past its delay.
bool AnimationState::apply(Skeleton& skeleton) {
    if (_animationsChanged) {
        _animationsChanged = false;
        _propertyIds.clear();
        for (TrackEntry* entry : _tracks) {
            if (!entry)
                continue;
            // Modes are computed from the oldest entry to the current one and from the lowest
            // track up, the order of application, because the first to claim a property is the one
            // that mixes from the setup pose.
            while (entry->_mixingFrom)
                entry = entry->_mixingFrom;
            do {
                if (!entry->_mixingTo || entry->_mixBlend != MixBlend::Add)
                    computeHold(entry);
                entry = entry->_mixingTo;
            } while (entry);
        }
    }
    bool applied = false;
    for (size_t i = 0; i < _tracks.size(); ++i) {
        TrackEntry* current = _tracks[i];
        if (!current || current->_delay > 0)
            continue;
        applied = true;
        // The first track does not use its entry's own blend; the others do.
        const MixBlend blend = i == 0 ? MixBlend::First : current->_mixBlend;
        float mix = current->_alpha;
        if (current->_mixingFrom)
            mix *= applyMixingFrom(current, skeleton, blend);
        else if (current->_trackTime >= current->_trackEnd && !current->_next)
            mix = 0;

        const float animationLast = current->_animationLast, animationTime = current->getAnimationTime();
        const auto& timelines = current->_animation->getTimelines();
        // With nothing to blend against, or when only adding, timeline modes and remembered
        // rotations play no part.
        if ((i == 0 && mix == 1) || blend == MixBlend::Add) {
            for (const auto& timeline : timelines)
                timeline->apply(skeleton, animationLast, animationTime, &_events, mix, blend, MixDirection::In);
        } else {
            const bool firstFrame = current->_timelinesRotation.empty();
            // Two floats per timeline: the total rotation mixed so far and the last difference,
            // which applyRotateTimeline reads in the next frame.
            if (firstFrame)
                current->_timelinesRotation.assign(timelines.size() * 2, 0.0f);
            for (size_t ii = 0; ii < timelines.size(); ++ii) {
                const Timeline& timeline = *timelines[ii];
                // A current entry mixes to nothing, so computeHold gives it just First or
                // Subsequent: the first to key a property starts from setup, later ones from the
                // pose so far.
                const MixBlend timelineBlend =
                    ii < current->_timelineMode.size() && current->_timelineMode[ii] == TrackEntry::Subsequent
                        ? blend
                        : MixBlend::Setup;
                if (timeline.getType() == TimelineType::Rotate)
                    applyRotateTimeline(static_cast<const RotateTimeline&>(timeline), skeleton, animationTime, mix,
                                        timelineBlend, current->_timelinesRotation, ii * 2, firstFrame);
                else
                    timeline.apply(skeleton, animationLast, animationTime, &_events, mix, timelineBlend,
                                   MixDirection::In);
            }
        }
        queueEvents(current, animationTime);
        // The list is shared by all entries, so it must be empty before the next one gathers its
        // events.
        _events.clear();
        current->_nextAnimationLast = animationTime;
        current->_nextTrackLast = current->_trackTime;
    }
    drain();
    return applied;
}

// Applies the outgoing side of a mix, oldest entry first, and returns how far the incoming side
// has come, which apply multiplies into its alpha. The entry must have a _mixingFrom.
float AnimationState::applyMixingFrom(TrackEntry* to, Skeleton& skeleton, MixBlend blend) {
    TrackEntry* from = to->_mixingFrom;
    if (from->_mixingFrom)
        applyMixingFrom(from, skeleton, blend);
    float mix;
    // Without a duration the incoming side takes over in full at once, and the division below is
    // avoided.
    if (to->_mixDuration == 0) {
        mix = 1;
        if (blend == MixBlend::First)
            blend = MixBlend::Setup;
    } else {
        mix = std::min(1.0f, to->_mixTime / to->_mixDuration);
        if (blend != MixBlend::First)
            blend = from->_mixBlend;
    }
    // At a mix of 0.25 a threshold of 0.5 still lets events through; from 0.5 on they stop.
    // Attachments and draw order follow the same rule.
    std::vector<const Event*>* events = mix < from->_eventThreshold ? &_events : nullptr;
    const bool attachments = mix < from->_attachmentThreshold;
    const bool drawOrder = mix < from->_drawOrderThreshold;
    const float animationLast = from->_animationLast, animationTime = from->getAnimationTime();
    const auto& timelines = from->_animation->getTimelines();
    // The hold alpha ignores the progress of the mix, while the mix alpha falls with it: 1 and
    // 0.75 at a mix of 0.25.
    const float alphaHold = from->_alpha * to->_interruptAlpha, alphaMix = alphaHold * (1 - mix);
    if (blend == MixBlend::Add) {
        for (const auto& timeline : timelines)
            timeline->apply(skeleton, animationLast, animationTime, events, alphaMix, blend, MixDirection::Out);
    } else {
        const bool firstFrame = from->_timelinesRotation.empty();
        if (firstFrame)
            from->_timelinesRotation.assign(timelines.size() * 2, 0.0f);
        // Summed again in each application. updateMixingFrom reads it to see whether this entry
        // still had any influence.
        from->_totalAlpha = 0;
        for (size_t i = 0; i < timelines.size(); ++i) {
            const Timeline& timeline = *timelines[i];
            MixDirection direction = MixDirection::Out;
            MixBlend timelineBlend;
            float alpha;
            const uint8_t mode = i < from->_timelineMode.size() ? from->_timelineMode[i] : TrackEntry::First;
            switch (mode) {
            case TrackEntry::Subsequent:
                if (!drawOrder && timeline.getType() == TimelineType::DrawOrder)
                    continue;
                timelineBlend = blend;
                alpha = alphaMix;
                break;
            case TrackEntry::First:
                timelineBlend = MixBlend::Setup;
                alpha = alphaMix;
                break;
            case TrackEntry::HoldSubsequent:
                timelineBlend = blend;
                alpha = alphaHold;
                break;
            case TrackEntry::HoldFirst:
                timelineBlend = MixBlend::Setup;
                alpha = alphaHold;
                break;
            default: {
                // A held value fades with the later entry that computeHold stored, not with the
                // one directly after. If that entry is 0.1 into a 0.4 mix, 0.75 of the hold alpha
                // is left.
                const TrackEntry* hold = from->_timelineHoldMix[i];
                timelineBlend = MixBlend::Setup;
                alpha = alphaHold * std::max(0.0f, 1 - hold->_mixTime / hold->_mixDuration);
                break;
            }
            }
            from->_totalAlpha += alpha;
            if (timeline.getType() == TimelineType::Rotate) {
                applyRotateTimeline(static_cast<const RotateTimeline&>(timeline), skeleton, animationTime, alpha,
                                    timelineBlend, from->_timelinesRotation, i * 2, firstFrame);
                continue;
            }
            if (timelineBlend == MixBlend::Setup) {
                // Attachments and draw order switch, they do not blend: below
                // the thresholds the entry mixed out still sets them.
                if (timeline.getType() == TimelineType::Attachment) {
                    if (attachments)
                        direction = MixDirection::In;
                    else
                        continue;
                } else if (timeline.getType() == TimelineType::DrawOrder && drawOrder) {
                    direction = MixDirection::In;
                }
            } else if (timeline.getType() == TimelineType::Attachment && !attachments) {
                continue;
            }
            timeline.apply(skeleton, animationLast, animationTime, events, alpha, timelineBlend, direction);
        }
    }
    // A mix without duration reports neither events nor completion of the outgoing entry, but the
    // shared list is emptied either way.
    if (to->_mixDuration > 0)
        queueEvents(from, animationTime);
    _events.clear();
    from->_nextAnimationLast = animationTime;
    from->_nextTrackLast = from->_trackTime;
    return mix;
}

// A rotation mixed with the pose: the mix goes the shorter way round, and
// keeps the way it first took while the two sides cross (no sudden flip).
void AnimationState::applyRotateTimeline(const RotateTimeline& timeline, Skeleton& skeleton, float time, float alpha,
                                         MixBlend blend, std::vector<float>& rotations, size_t at, bool firstFrame) {
    if (firstFrame)
        rotations[at] = 0;
    // At full alpha the key's value simply replaces the pose, so no direction has to be chosen.
    if (alpha == 1) {
        timeline.apply(skeleton, 0, time, nullptr, 1, blend, MixDirection::In);
        return;
    }
    Bone& bone = *skeleton.getBones()[size_t(timeline.boneIndex)];
    if (!bone.active)
        return;
    const float setup = bone.getData().rotation;
    float angle;
    float r1, r2;
    // Before the first key, Setup restores the setup rotation, First moves towards it by alpha,
    // and other blends leave the bone alone.
    if (!timeline.valueAt(time, angle)) {
        if (blend == MixBlend::Setup)
            bone.rotation = setup;
        else if (blend == MixBlend::First)
            bone.rotation += wrapDegrees(setup - bone.rotation) * alpha;
        return;
    }
    r1 = blend == MixBlend::Setup ? setup : bone.rotation;
    r2 = setup + angle;
    float total, diff = r2 - r1;
    // Wraps to -180 up to but not including 180: 350 / 360 is about 0.97, the cast gives 16383,
    // one turn is taken off and -10 remains. The large offset keeps the number positive, so that
    // the cast rounds down for negative angles as well.
    diff -= (16384 - int(16384.499999999996 - diff / 360)) * 360;
    if (diff == 0) {
        total = rotations[at];
    } else {
        float lastTotal, lastDiff;
        // With no history the last difference equals the present one, so no crossing can be seen
        // and the shorter way is taken.
        if (firstFrame) {
            lastTotal = 0;
            lastDiff = diff;
        } else {
            lastTotal = rotations[at];
            lastDiff = rotations[at + 1];
        }
        auto sign = [](float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; };
        // If the total was 170 and the target moves on to 190, the difference wraps to -170. The
        // last difference is above 90, so this is no crossing; the old direction holds and the
        // turn added below gives 190 instead of a jump to -170.
        const bool current = diff > 0;
        bool dir = lastTotal >= 0;
        // The difference changed sign near 0 (not near 180): the pose crossed
        // the target, so the direction is the new one; after a whole turn the
        // crossing counts as a loop.
        if (sign(lastDiff) != sign(diff) && std::fabs(lastDiff) <= 90) {
            // With a total of 350 and a last difference of -10, a new difference of 5 means a full
            // turn was completed. The total is raised to 710, so the line below gives 5 + 710 -
            // 350 = 365, not 5.
            if (std::fabs(lastTotal) > 180)
                lastTotal += 360 * sign(lastTotal);
            dir = current;
        }
        // Whole turns stay part of the total.
        total = diff + lastTotal - std::fmod(lastTotal, 360.0f);
        if (dir != current)
            total += 360 * sign(lastTotal);
        rotations[at] = total;
    }
    rotations[at + 1] = diff;
    r1 += total * alpha;
    // The same wrap as above, applied to the finished rotation.
    bone.rotation = r1 - (16384 - int(16384.499999999996 - r1 / 360)) * 360;
}

// Queues the gathered events with Complete in its place between them. In a loop of length 1 going
// from 0.9 to 1.2, events gathered as 0.95 and 0.1 come out as 0.95, Complete, 0.1.
void AnimationState::queueEvents(TrackEntry* entry, float animationTime) {
    const float start = entry->_animationStart, end = entry->_animationEnd;
    const float duration = end - start;
    const float trackLastWrapped = duration != 0 ? std::fmod(entry->_trackLast, duration) : 0;
    size_t i = 0;
    for (; i < _events.size(); ++i) {
        const Event* event = _events[i];
        // An event earlier than the last time belongs to the new pass, so it and the rest wait
        // until after Complete.
        if (event->time < trackLastWrapped)
            break;
        if (event->time > end)
            continue;
        queue(EventType::Event, entry, event);
    }
    // Completion: a loop passed its end, or a single play reached it.
    bool complete;
    if (entry->_loop)
        complete = duration == 0 || trackLastWrapped > std::fmod(entry->_trackTime, duration);
    else
        complete = animationTime >= end && entry->_animationLast < end;
    // A single play reports this only in the application that crosses the end, since the last time
    // is below the end just once on the way. A loop compares wrapped times: 0.9 before and 0.2 now
    // means it went round.
    if (complete)
        queue(EventType::Complete, entry);
    for (; i < _events.size(); ++i)
        if (_events[i]->time >= start)
            queue(EventType::Event, entry, _events[i]);
}

// Decides for each timeline whether it starts from setup or from the pose, and whether it fades or
// is held while its entry is mixed out. The result depends on the property ids claimed so far, so
// it must run in the order that apply sets.
void AnimationState::computeHold(TrackEntry* entry) {
    TrackEntry* to = entry->_mixingTo;
    const auto& timelines = entry->_animation->getTimelines();
    entry->_timelineMode.assign(timelines.size(), TrackEntry::First);
    entry->_timelineHoldMix.assign(timelines.size(), nullptr);
    auto addId = [this](int id) {
        if (std::find(_propertyIds.begin(), _propertyIds.end(), id) != _propertyIds.end())
            return false;
        _propertyIds.push_back(id);
        return true;
    };
    // The incoming entry asks for everything before it to be held, so the outgoing timelines do
    // not fade, whether or not the new animation keys them.
    if (to && to->_holdPrevious) {
        for (size_t i = 0; i < timelines.size(); ++i)
            entry->_timelineMode[i] = addId(timelines[i]->getPropertyId()) ? TrackEntry::HoldFirst
                                                                            : TrackEntry::HoldSubsequent;
        return;
    }
    for (size_t i = 0; i < timelines.size(); ++i) {
        const Timeline& timeline = *timelines[i];
        const int id = timeline.getPropertyId();
        if (!addId(id)) {
            entry->_timelineMode[i] = TrackEntry::Subsequent;
            continue;
        }
        const TimelineType type = timeline.getType();
        // A plain fade is right when nothing follows, when the property switches instead of
        // blending, or when the incoming animation does not key it and it should return to setup.
        if (!to || type == TimelineType::Attachment || type == TimelineType::DrawOrder ||
            type == TimelineType::Event || !to->_animation->hasTimeline(id)) {
            entry->_timelineMode[i] = TrackEntry::First;
            continue;
        }
        // The entry mixed to keys it too: hold this one's value while it mixes in,
        // fading out with the first later entry that does not key it.
        entry->_timelineMode[i] = TrackEntry::HoldFirst;
        // Holding prevents a dip. If both animations key a rotation of 40 over a setup of 0,
        // fading at half mix would give 20 and then 30; held, the first gives 40 and the second
        // keeps it there. The search goes on through later entries for as long as they key the
        // property too.
        for (TrackEntry* next = to->_mixingTo; next; next = next->_mixingTo) {
            if (next->_animation->hasTimeline(id))
                continue;
            // With no mix duration there is nothing to fade along with, and the division in
            // applyMixingFrom would be by 0, so the value stays held.
            if (next->_mixDuration > 0) {
                entry->_timelineMode[i] = TrackEntry::HoldMix;
                entry->_timelineHoldMix[i] = next;
            }
            break;
        }
    }
}

}  // namespace spine
