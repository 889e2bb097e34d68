#pragma once
// Animations and their timelines. A timeline keys one property (a bone's
// rotation, a slot's colour, a mesh's vertices, the draw order, fired
// events, a constraint's mixes) over time; between keys a curve (linear,
// stepped or a cubic Bézier) shapes the change. Applying a timeline at a time
// sets or mixes the property on a skeleton with an alpha and a MixBlend.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "spine/spine_types.h"

namespace spine {

class Skeleton;
class VertexAttachment;
struct EventData;

// One fired event: its kind and the values its key gave.
struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    float volume = 1, balance = 0;
};

enum class TimelineType : uint8_t {
    Rotate, Translate, Scale, Shear, Attachment, Color, Deform, Event, DrawOrder, IkConstraint,
    TransformConstraint, PathPosition, PathSpacing, PathMix, TwoColor
};

class Timeline {
public:
    explicit Timeline(TimelineType type) : _type(type) {}
    virtual ~Timeline() = default;
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    // `events` is null when events are not wanted; `lastTime` is the time of
    // the previous application (-1 before the first).
    virtual void apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events, float alpha,
                       MixBlend blend, MixDirection direction) const = 0;
    // The keyed property: its type and the bone, slot, attachment or constraint.
    virtual int getPropertyId() const = 0;
    TimelineType getType() const { return _type; }
    // Key count.
    virtual size_t getFrameCount() const = 0;
    // The time of the last key.
    virtual float getLastTime() const = 0;

private:
    TimelineType _type;
};

// A timeline whose keys are spans shaped by curves.
class CurveTimeline : public Timeline {
public:
    enum Curve : uint8_t { Linear = 0, Stepped = 1, Bezier = 2 };

    CurveTimeline(TimelineType type, size_t frameCount);
    void setLinear(size_t frame);
    void setStepped(size_t frame);
    // The span from `frame` to the next follows the Bézier from (0, 0) to
    // (1, 1) with control points (cx1, cy1) and (cx2, cy2); x is clamped to 0..1.
    void setCurve(size_t frame, float cx1, float cy1, float cx2, float cy2);
    Curve getCurveType(size_t frame) const { return Curve(_types[frame]); }
    // How far (0..1) the value has gone at `percent` of the span's time.
    float getCurvePercent(size_t frame, float percent) const;

protected:
    std::vector<uint8_t> _types;
    std::vector<float> _points;  // cx1, cy1, cx2, cy2 per frame
};

// A timeline of `Entries` floats per key: the time, then the values.
template <size_t Entries>
class ValuesTimeline : public CurveTimeline {
public:
    static constexpr size_t kEntries = Entries;
    ValuesTimeline(TimelineType type, size_t frameCount) : CurveTimeline(type, frameCount), frames(frameCount * Entries) {}
    size_t getFrameCount() const override { return frames.size() / Entries; }
    float getLastTime() const override { return frames.empty() ? 0 : frames[frames.size() - Entries]; }
    void setFrame(size_t frame, float time, const float* values) {
        frames[frame * Entries] = time;
        for (size_t i = 1; i < Entries; ++i)
            frames[frame * Entries + i] = values[i - 1];
    }
    std::vector<float> frames;

protected:
    // Where `time` falls: false before the first key; else `to` is the key
    // after it (or the count when at or past the last) and `percent` the curve's
    // progress from the key before.
    bool locate(float time, size_t& from, size_t& to, float& percent) const;
};

class RotateTimeline : public ValuesTimeline<2> {
public:
    RotateTimeline(size_t frameCount, int boneIndex) : ValuesTimeline(TimelineType::Rotate, frameCount), boneIndex(boneIndex) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override;
    int getPropertyId() const override;
    // The key's angle (relative to the setup rotation) at `time`; false before the first key.
    bool valueAt(float time, float& angle) const;
    int boneIndex;
};

// Translate, scale and shear: two values per key.
class BoneTwoValuesTimeline : public ValuesTimeline<3> {
public:
    BoneTwoValuesTimeline(TimelineType type, size_t frameCount, int boneIndex)
        : ValuesTimeline(type, frameCount), boneIndex(boneIndex) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override;
    int getPropertyId() const override;
    int boneIndex;
};

class ColorTimeline : public ValuesTimeline<5> {
public:
    ColorTimeline(size_t frameCount, int slotIndex) : ValuesTimeline(TimelineType::Color, frameCount), slotIndex(slotIndex) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override;
    int getPropertyId() const override;
    int slotIndex;
};

class TwoColorTimeline : public ValuesTimeline<8> {
public:
    TwoColorTimeline(size_t frameCount, int slotIndex)
        : ValuesTimeline(TimelineType::TwoColor, frameCount), slotIndex(slotIndex) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override;
    int getPropertyId() const override;
    int slotIndex;
};

class IkConstraintTimeline : public ValuesTimeline<6> {
public:
    IkConstraintTimeline(size_t frameCount, int constraintIndex)
        : ValuesTimeline(TimelineType::IkConstraint, frameCount), constraintIndex(constraintIndex) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override;
    int getPropertyId() const override;
    int constraintIndex;
};

class TransformConstraintTimeline : public ValuesTimeline<5> {
public:
    TransformConstraintTimeline(size_t frameCount, int constraintIndex)
        : ValuesTimeline(TimelineType::TransformConstraint, frameCount), constraintIndex(constraintIndex) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override;
    int getPropertyId() const override;
    int constraintIndex;
};

// A path constraint's position (PathPosition) or spacing (PathSpacing).
class PathConstraintValueTimeline : public ValuesTimeline<2> {
public:
    PathConstraintValueTimeline(TimelineType type, size_t frameCount, int constraintIndex)
        : ValuesTimeline(type, frameCount), constraintIndex(constraintIndex) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override;
    int getPropertyId() const override;
    int constraintIndex;
};

// A path constraint's rotate and translate mixes.
class PathConstraintMixTimeline : public ValuesTimeline<3> {
public:
    PathConstraintMixTimeline(size_t frameCount, int constraintIndex)
        : ValuesTimeline(TimelineType::PathMix, frameCount), constraintIndex(constraintIndex) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override;
    int getPropertyId() const override;
    int constraintIndex;
};

class DeformTimeline : public CurveTimeline {
public:
    DeformTimeline(size_t frameCount, int slotIndex, VertexAttachment* attachment)
        : CurveTimeline(TimelineType::Deform, frameCount), times(frameCount), vertices(frameCount),
          slotIndex(slotIndex), attachment(attachment) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override;
    int getPropertyId() const override;
    size_t getFrameCount() const override { return times.size(); }
    float getLastTime() const override { return times.empty() ? 0 : times.back(); }
    std::vector<float> times;
    // Per key: absolute positions (unweighted) or offsets (weighted), all of one length.
    std::vector<std::vector<float>> vertices;
    int slotIndex;
    VertexAttachment* attachment;
};

class AttachmentTimeline : public Timeline {
public:
    AttachmentTimeline(size_t frameCount, int slotIndex)
        : Timeline(TimelineType::Attachment), times(frameCount), names(frameCount), slotIndex(slotIndex) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override;
    int getPropertyId() const override;
    size_t getFrameCount() const override { return times.size(); }
    float getLastTime() const override { return times.empty() ? 0 : times.back(); }
    std::vector<float> times;
    std::vector<std::string> names;  // empty: no attachment
    int slotIndex;
};

class DrawOrderTimeline : public Timeline {
public:
    explicit DrawOrderTimeline(size_t frameCount) : Timeline(TimelineType::DrawOrder), times(frameCount), orders(frameCount) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override;
    int getPropertyId() const override;
    size_t getFrameCount() const override { return times.size(); }
    float getLastTime() const override { return times.empty() ? 0 : times.back(); }
    std::vector<float> times;
    // Per key: slot index per draw position, or empty for the setup order.
    std::vector<std::vector<int>> orders;
};

class EventTimeline : public Timeline {
public:
    explicit EventTimeline(size_t frameCount) : Timeline(TimelineType::Event), times(frameCount), events(frameCount) {}
    void apply(Skeleton&, float, float, std::vector<const Event*>*, float, MixBlend, MixDirection) const override;
    int getPropertyId() const override;
    size_t getFrameCount() const override { return times.size(); }
    float getLastTime() const override { return times.empty() ? 0 : times.back(); }
    std::vector<float> times;
    std::vector<std::unique_ptr<Event>> events;
};

class Animation {
public:
    Animation(std::string name, std::vector<std::unique_ptr<Timeline>> timelines, float duration);

    const std::string& getName() const { return _name; }
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const std::vector<std::unique_ptr<Timeline>>& getTimelines() const { return _timelines; }
    bool hasTimeline(int propertyId) const { return _ids.count(propertyId) != 0; }

    // Applies every timeline; with `loop` the times wrap at the duration.
    void apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<const Event*>* events, float alpha,
               MixBlend blend, MixDirection direction) const;

private:
    std::string _name;
    std::vector<std::unique_ptr<Timeline>> _timelines;
    std::unordered_set<int> _ids;
    float _duration;
};

}  // namespace spine
