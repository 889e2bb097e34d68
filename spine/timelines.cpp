/*
 * Poses a skeleton from keyed animation data at a given time. Animation::apply folds the time into
 * the duration when looping, then passes it to its timelines in their stored order, and they write
 * straight into bones, slots, constraints, the draw order or the list of fired events. Timelines
 * with float keys find their two keys and the curve percentage through ValuesTimeline::locate; the
 * others call keyAfter on their list of times. Before the first key the blend decides whether a
 * pose value returns to setup or stays. Partial mixes start from the current pose unless the blend
 * is Setup, so earlier timelines affect later ones.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "spine/animation.h"
#include "spine/skeleton.h"

namespace spine {
namespace {

// The first key whose time is above `time` (keys `stride` floats apart); the count when none is.
size_t keyAfter(const std::vector<float>& values, float time, size_t stride) {
    // A binary search, so key times must ascend. Keys below low are at or before time, keys from
    // high on are after it. With times 0, 1, 2 and time 1 it returns 2, so a key already counts at
    // its own time.
    const size_t count = values.size() / stride;
    size_t low = 0, high = count;
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (values[mid * stride] <= time)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// The type sits above bit 24 and the index below it, so the two stay apart while the index is
// under 1 << 24. A type of value 1 with index 5 gives 16777221.
int propertyId(TimelineType type, int index) { return (int(type) << 24) + index; }

}  // namespace

// Finds the keys on either side of time. On false the outputs are not set and must not be read. At
// or past the last key, to equals the frame count and percent is 0, so callers must compare to
// with getFrameCount() before reading that key.
template <size_t Entries>
bool ValuesTimeline<Entries>::locate(float time, size_t& from, size_t& to, float& percent) const {
    if (frames.empty() || time < frames[0])
        return false;
    // The first key is not after time here, so keyAfter returns at least 1 and from cannot wrap
    // below zero.
    to = keyAfter(frames, time, Entries);
    from = to - 1;
    percent = 0;
    if (to < getFrameCount()) {
        const float fromTime = frames[from * Entries], toTime = frames[to * Entries];
        // The linear fraction goes through the curve of the earlier key: with keys at 1 and 3,
        // time 1.5 passes 0.25. The test on the two times keeps the division from a zero divisor.
        percent = getCurvePercent(from, toTime > fromTime ? (time - fromTime) / (toTime - fromTime) : 1);
    }
    return true;
}

// The template's locate is defined in this source file, so each key size used elsewhere needs an
// instantiation here. The size counts the time plus its values: 2 for rotation, 8 for two colours.
template class ValuesTimeline<2>;
template class ValuesTimeline<3>;
template class ValuesTimeline<5>;
template class ValuesTimeline<6>;
template class ValuesTimeline<8>;

// --- bones

int RotateTimeline::getPropertyId() const { return propertyId(TimelineType::Rotate, boneIndex); }

// Gives the keyed angle as an offset from the setup rotation, or false before the first key.
bool RotateTimeline::valueAt(float time, float& angle) const {
    size_t from, to;
    float percent;
    if (!locate(time, from, to, percent))
        return false;
    const float start = frames[from * 2 + 1];
    if (to >= getFrameCount()) {
        angle = start;
        return true;
    }
    // The shorter way round between the two keys.
    const float change = wrapDegrees(frames[to * 2 + 1] - start);
    // From 170 to -170 the difference of -340 wraps to 20, so halfway gives 180 rather than 0. The
    // sum may leave the wrapped range, so apply wraps it again.
    angle = start + change * percent;
    return true;
}

void RotateTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                           MixBlend blend, MixDirection) const {
    Bone& bone = *skeleton.getBones()[size_t(boneIndex)];
    if (!bone.active)
        return;
    const float setup = bone.getData().rotation;
    float angle;
    // Before the first key, Setup restores the rotation at once whatever alpha is, First eases
    // towards it the shorter way, and Replace and Add leave the bone as it is.
    if (!valueAt(time, angle)) {
        if (blend == MixBlend::Setup)
            bone.rotation = setup;
        else if (blend == MixBlend::First)
            bone.rotation += wrapDegrees(setup - bone.rotation) * alpha;
        return;
    }
    switch (blend) {
    case MixBlend::Setup:
        bone.rotation = setup + wrapDegrees(angle) * alpha;
        break;
    case MixBlend::First:
    case MixBlend::Replace:
        // The target is the key plus the setup rotation, reached the shorter way. A bone at 350
        // with a target of 10 and alpha 0.5 turns by +10 to 360, not back through 180.
        bone.rotation += wrapDegrees(angle + setup - bone.rotation) * alpha;
        break;
    case MixBlend::Add:
        // The setup rotation is left out because the keyed offset is layered on a pose that
        // already contains it.
        bone.rotation += wrapDegrees(angle) * alpha;
        break;
    }
}

// One class serves translation, scale and shear, so the id uses the actual type; otherwise the
// three would share an id on the same bone.
int BoneTwoValuesTimeline::getPropertyId() const { return propertyId(getType(), boneIndex); }

void BoneTwoValuesTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                                  MixBlend blend, MixDirection direction) const {
    Bone& bone = *skeleton.getBones()[size_t(boneIndex)];
    if (!bone.active)
        return;
    const BoneData& data = bone.getData();
    // The pointers select the pair of bone fields to write, and sx and sy hold their setup values,
    // so the mixing below is written once for all three types.
    float *px, *py, sx, sy;
    const TimelineType type = getType();
    if (type == TimelineType::Translate) {
        px = &bone.x, py = &bone.y, sx = data.x, sy = data.y;
    } else if (type == TimelineType::Scale) {
        px = &bone.scaleX, py = &bone.scaleY, sx = data.scaleX, sy = data.scaleY;
    } else {
        px = &bone.shearX, py = &bone.shearY, sx = data.shearX, sy = data.shearY;
    }
    size_t from, to;
    float percent;
    if (!locate(time, from, to, percent)) {
        if (blend == MixBlend::Setup) {
            *px = sx;
            *py = sy;
        } else if (blend == MixBlend::First) {
            *px += (sx - *px) * alpha;
            *py += (sy - *py) * alpha;
        }
        return;
    }
    float x = frames[from * 3 + 1], y = frames[from * 3 + 2];
    // At or past the last key there is no next key to read, and the last key's values hold.
    if (to < getFrameCount()) {
        x += (frames[to * 3 + 1] - x) * percent;
        y += (frames[to * 3 + 2] - y) * percent;
    }
    if (type != TimelineType::Scale) {
        // Offsets from the setup pose.
        switch (blend) {
        case MixBlend::Setup:
            *px = sx + x * alpha;
            *py = sy + y * alpha;
            break;
        // First and Replace differ only before the first key; from there on both ease from the
        // current pose to setup plus offset.
        case MixBlend::First:
        case MixBlend::Replace:
            *px += (sx + x - *px) * alpha;
            *py += (sy + y - *py) * alpha;
            break;
        case MixBlend::Add:
            *px += x * alpha;
            *py += y * alpha;
            break;
        }
        return;
    }
    // Scales multiply the setup scale; a mix keeps the sign of the side it
    // comes from, so that a flip is not passed through zero.
    x *= sx;
    y *= sy;
    // At full alpha the target is written exactly, sign included. Add contributes only the change
    // from setup: setup 2 and key 1.5 make a target of 3, so 1 is added.
    if (alpha == 1) {
        if (blend == MixBlend::Add) {
            *px += x - sx;
            *py += y - sy;
        } else {
            *px = x;
            *py = y;
        }
        return;
    }
    // Zero counts as positive, so a scale of 0 never gives a factor that wipes out the other
    // side's magnitude.
    auto sign = [](float v) { return v < 0 ? -1.0f : 1.0f; };
    if (blend == MixBlend::Add) {
        *px += (x - sx) * alpha;
        *py += (y - sy) * alpha;
        return;
    }
    // The mix starts at the setup scale under Setup and at the current scale under First and
    // Replace; Add has already returned.
    const float bx = blend == MixBlend::Setup ? sx : *px;
    const float by = blend == MixBlend::Setup ? sy : *py;
    // Mixing out keeps the sign of the starting scale and takes only the key's magnitude: from -1
    // towards 2 at alpha 0.5 gives -1.5.
    if (direction == MixDirection::Out) {
        *px = bx + (std::fabs(x) * sign(bx) - bx) * alpha;
        *py = by + (std::fabs(y) * sign(by) - by) * alpha;
    } else {
        // Mixing in takes the key's sign at once, even at a small alpha, and eases the magnitude:
        // from -1 towards 2 at alpha 0.5 the start becomes 1 and the result 1.5.
        const float fx = std::fabs(bx) * sign(x), fy = std::fabs(by) * sign(y);
        *px = fx + (x - fx) * alpha;
        *py = fy + (y - fy) * alpha;
    }
}

// --- slots

int ColorTimeline::getPropertyId() const { return propertyId(TimelineType::Color, slotIndex); }

void ColorTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                          MixBlend blend, MixDirection) const {
    Slot& slot = *skeleton.getSlots()[size_t(slotIndex)];
    if (!slot.getBone().active)
        return;
    const Color& setup = slot.getData().color;
    size_t from, to;
    float percent;
    // Before the first key, Setup copies the setup colour whatever alpha is, First eases towards
    // it, and the other blends keep the slot's colour.
    if (!locate(time, from, to, percent)) {
        if (blend == MixBlend::Setup) {
            slot.color = setup;
        } else if (blend == MixBlend::First) {
            Color& c = slot.color;
            c.set(c.r + (setup.r - c.r) * alpha, c.g + (setup.g - c.g) * alpha, c.b + (setup.b - c.b) * alpha,
                  c.a + (setup.a - c.a) * alpha);
        }
        return;
    }
    float v[4];
    for (size_t i = 0; i < 4; ++i) {
        // A key is five floats: its time, then red, green, blue and alpha.
        v[i] = frames[from * 5 + 1 + i];
        if (to < getFrameCount())
            v[i] += (frames[to * 5 + 1 + i] - v[i]) * percent;
    }
    Color& c = slot.color;
    // Full alpha overwrites the colour under every blend, Add included.
    if (alpha == 1) {
        c.set(v[0], v[1], v[2], v[3]);
        return;
    }
    // Setup restarts from the setup colour, so repeated calls do not build up. The other blends
    // mix from the current colour, which makes Add act like Replace here.
    if (blend == MixBlend::Setup)
        c = setup;
    c.set(c.r + (v[0] - c.r) * alpha, c.g + (v[1] - c.g) * alpha, c.b + (v[2] - c.b) * alpha,
          c.a + (v[3] - c.a) * alpha);
}

int TwoColorTimeline::getPropertyId() const { return propertyId(TimelineType::TwoColor, slotIndex); }

void TwoColorTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                             MixBlend blend, MixDirection) const {
    Slot& slot = *skeleton.getSlots()[size_t(slotIndex)];
    if (!slot.getBone().active)
        return;
    const SlotData& data = slot.getData();
    Color& light = slot.color;
    Color& dark = slot.darkColor;
    size_t from, to;
    float percent;
    if (!locate(time, from, to, percent)) {
        if (blend == MixBlend::Setup) {
            light = data.color;
            dark = data.darkColor;
        } else if (blend == MixBlend::First) {
            light.set(light.r + (data.color.r - light.r) * alpha, light.g + (data.color.g - light.g) * alpha,
                      light.b + (data.color.b - light.b) * alpha, light.a + (data.color.a - light.a) * alpha);
            // The dark colour's alpha is not keyed; every mix sets it to 1.
            dark.set(dark.r + (data.darkColor.r - dark.r) * alpha, dark.g + (data.darkColor.g - dark.g) * alpha,
                     dark.b + (data.darkColor.b - dark.b) * alpha, 1);
        }
        return;
    }
    // A key is its time, four light channels and three dark ones, so v[0] to v[3] go to light and
    // v[4] to v[6] to dark.
    float v[7];
    for (size_t i = 0; i < 7; ++i) {
        v[i] = frames[from * 8 + 1 + i];
        if (to < getFrameCount())
            v[i] += (frames[to * 8 + 1 + i] - v[i]) * percent;
    }
    if (alpha == 1) {
        light.set(v[0], v[1], v[2], v[3]);
        dark.set(v[4], v[5], v[6], 1);
        return;
    }
    // Both colours must be reset before mixing, since the lines below use their current values as
    // the starting point.
    if (blend == MixBlend::Setup) {
        light = data.color;
        dark = data.darkColor;
    }
    light.set(light.r + (v[0] - light.r) * alpha, light.g + (v[1] - light.g) * alpha, light.b + (v[2] - light.b) * alpha,
              light.a + (v[3] - light.a) * alpha);
    dark.set(dark.r + (v[4] - dark.r) * alpha, dark.g + (v[5] - dark.g) * alpha, dark.b + (v[6] - dark.b) * alpha, 1);
}

int AttachmentTimeline::getPropertyId() const { return propertyId(TimelineType::Attachment, slotIndex); }

// Attachments switch in steps, so alpha is unused and the last key at or before time holds until
// the next one.
void AttachmentTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float,
                               MixBlend blend, MixDirection direction) const {
    Slot& slot = *skeleton.getSlots()[size_t(slotIndex)];
    if (!slot.getBone().active)
        return;
    auto setupAttachment = [&] {
        slot.setAttachment(skeleton.getAttachment(slotIndex, slot.getData().attachmentName));
    };
    // While mixing out, the keys are ignored: Setup puts the setup attachment back, and the other
    // blends leave the slot alone.
    if (direction == MixDirection::Out) {
        if (blend == MixBlend::Setup)
            setupAttachment();
        return;
    }
    if (times.empty() || time < times[0]) {
        if (blend == MixBlend::Setup || blend == MixBlend::First)
            setupAttachment();
        return;
    }
    const size_t key = keyAfter(times, time, 1) - 1;
    const std::string& name = names[key];
    // An empty name is a key that hides the attachment, so it clears the slot without a lookup.
    slot.setAttachment(name.empty() ? nullptr : skeleton.getAttachment(slotIndex, name));
}

// The slot index is shifted above the low 16 bits that hold the attachment id, so one attachment
// deformed in two slots gets two ids. Slot 2 with id 7 adds 131079 to the type part.
int DeformTimeline::getPropertyId() const {
    return propertyId(TimelineType::Deform, (attachment ? attachment->id : 0) + (slotIndex << 16));
}

void DeformTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                           MixBlend blend, MixDirection) const {
    Slot& slot = *skeleton.getSlots()[size_t(slotIndex)];
    Attachment* shown = slot.getAttachment();
    if (!slot.getBone().active || !shown || times.empty())
        return;
    // The type is checked before the static_cast below, which does no check of its own.
    const AttachmentType kind = shown->getType();
    if (kind != AttachmentType::Mesh && kind != AttachmentType::BoundingBox && kind != AttachmentType::Path &&
        kind != AttachmentType::Clipping)
        return;
    auto* vertexAttachment = static_cast<VertexAttachment*>(shown);
    // The keys fit one attachment's vertices, so they apply only if the shown attachment names
    // that one as its deform source.
    if (vertexAttachment->deformAttachment != attachment)
        return;
    std::vector<float>& deform = slot.deform;
    // An empty deform list stands for the setup shape, so there is no current deformation to mix
    // from and every blend is handled as Setup.
    if (deform.empty())
        blend = MixBlend::Setup;
    // The first key sets the count for all of them, so every key's list must be at least this
    // long.
    const size_t count = vertices[0].size();
    // For weighted vertices deform holds offsets, whose neutral value is 0; otherwise it holds
    // positions, whose neutral value is the setup vertex.
    const bool weighted = vertexAttachment->isWeighted();
    const std::vector<float>& setup = vertexAttachment->vertices;
    if (time < times[0]) {
        if (blend == MixBlend::Setup) {
            deform.clear();
        } else if (blend == MixBlend::First) {
            // At full alpha the setup shape is reached, which is stored as an empty list rather
            // than as a copy of the vertices.
            if (alpha == 1) {
                deform.clear();
                return;
            }
            // A partial mix fades offsets towards 0 or moves positions towards the setup vertices.
            // At alpha 0.25 a weighted offset of 8 becomes 6.
            deform.resize(count);
            for (size_t i = 0; i < count; ++i)
                deform[i] = weighted ? deform[i] * (1 - alpha) : deform[i] + (setup[i] - deform[i]) * alpha;
        }
        return;
    }
    deform.resize(count);
    const size_t after = keyAfter(times, time, 1);
    const std::vector<float>& a = vertices[after - 1];
    const std::vector<float>* b = nullptr;
    float percent = 0;
    // Past the last key b stays null, and the loop below uses the last key's shape unchanged.
    if (after < times.size()) {
        b = &vertices[after];
        const float t0 = times[after - 1], t1 = times[after];
        percent = getCurvePercent(after - 1, t1 > t0 ? (time - t0) / (t1 - t0) : 1);
    }
    for (size_t i = 0; i < count; ++i) {
        const float v = b ? a[i] + ((*b)[i] - a[i]) * percent : a[i];
        const float base = weighted || i >= setup.size() ? 0 : setup[i];
        // Full alpha writes the key directly for all blends but Add, which must keep what is
        // already there.
        if (alpha == 1 && blend != MixBlend::Add) {
            deform[i] = v;
            continue;
        }
        switch (blend) {
        case MixBlend::Setup:
            deform[i] = base + (v - base) * alpha;
            break;
        case MixBlend::First:
        case MixBlend::Replace:
            deform[i] += (v - deform[i]) * alpha;
            break;
        case MixBlend::Add:
            // Only the difference from the neutral value is added: with base 10, key 14 and alpha
            // 0.5, the current value grows by 2.
            deform[i] += (v - base) * alpha;
            break;
        }
    }
}

int DrawOrderTimeline::getPropertyId() const { return propertyId(TimelineType::DrawOrder, 0); }

void DrawOrderTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float,
                              MixBlend blend, MixDirection direction) const {
    std::vector<Slot*>& drawOrder = skeleton.getDrawOrder();
    const std::vector<Slot*>& slots = skeleton.getSlots();
    // The order cannot be mixed by degrees, so alpha is unused; mixing out restores the setup
    // order under Setup and otherwise changes nothing.
    if (direction == MixDirection::Out) {
        if (blend == MixBlend::Setup)
            drawOrder = slots;
        return;
    }
    if (times.empty() || time < times[0]) {
        if (blend == MixBlend::Setup || blend == MixBlend::First)
            drawOrder = slots;
        return;
    }
    const std::vector<int>& order = orders[keyAfter(times, time, 1) - 1];
    // An empty key means the setup order, the order of the skeleton's slots.
    if (order.empty()) {
        drawOrder = slots;
        return;
    }
    // Entry i is the index of the slot drawn at position i, so 2, 0, 1 puts slot 2 first. Reading
    // from slots, not drawOrder, keeps entries already overwritten out of the result. Each entry
    // must be a valid slot index.
    for (size_t i = 0; i < order.size() && i < drawOrder.size(); ++i)
        drawOrder[i] = slots[size_t(order[i])];
}

int EventTimeline::getPropertyId() const { return propertyId(TimelineType::Event, 0); }

// Fires the keys after lastTime up to and including time, so consecutive calls that pass on the
// previous time do not repeat an event. Alpha, blend and direction do not affect it.
void EventTimeline::apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* fired,
                          float alpha, MixBlend blend, MixDirection direction) const {
    if (!fired || times.empty())
        return;
    if (lastTime > time) {
        // Wrapped round: the events after the last time, then from the start.
        apply(skeleton, lastTime, FLT_MAX, fired, alpha, blend, direction);
        // The call above has fired the tail, so -1 lets the rest start at the first key, even one
        // at 0. With keys at 0.5 and 1.8, going from 1.5 round to 0.6 fires 1.8, then 0.5.
        lastTime = -1;
    } else if (lastTime >= times.back()) {
        return;
    }
    if (time < times[0])
        return;
    size_t key = 0;
    // If lastTime is before the first key, the scan starts at key 0; otherwise it starts at the
    // first key strictly after lastTime.
    if (lastTime >= times[0]) {
        key = keyAfter(times, lastTime, 1);
        // Keys at the same time all fire together.
        const float keyTime = key < times.size() ? times[key] : FLT_MAX;
        while (key > 0 && times[key - 1] == keyTime)
            --key;
    }
    // The pointers are borrowed from the timeline's own events, so the list must not outlive it.
    for (; key < times.size() && time >= times[key]; ++key)
        fired->push_back(events[key].get());
}

// --- constraints

int IkConstraintTimeline::getPropertyId() const { return propertyId(TimelineType::IkConstraint, constraintIndex); }

void IkConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                                 MixBlend blend, MixDirection direction) const {
    IkConstraint& ik = *skeleton.getIkConstraints()[size_t(constraintIndex)];
    if (!ik.active)
        return;
    const IkConstraintData& data = ik.data;
    size_t from, to;
    float percent;
    if (!locate(time, from, to, percent)) {
        if (blend == MixBlend::Setup) {
            ik.setToSetupPose();
        } else if (blend == MixBlend::First) {
            // Only mix and softness can be eased; the bend direction and the two flags switch to
            // setup at once, whatever alpha is.
            ik.mix += (data.mix - ik.mix) * alpha;
            ik.softness += (data.softness - ik.softness) * alpha;
            ik.bendDirection = data.bendDirection;
            ik.compress = data.compress;
            ik.stretch = data.stretch;
        }
        return;
    }
    // A key is its time, mix, softness, bend direction, compress and stretch.
    float mix = frames[from * 6 + 1], softness = frames[from * 6 + 2];
    if (to < getFrameCount()) {
        mix += (frames[to * 6 + 1] - mix) * percent;
        softness += (frames[to * 6 + 2] - softness) * percent;
    }
    if (blend == MixBlend::Setup) {
        ik.mix = data.mix + (mix - data.mix) * alpha;
        ik.softness = data.softness + (softness - data.softness) * alpha;
    } else {
        ik.mix += (mix - ik.mix) * alpha;
        ik.softness += (softness - ik.softness) * alpha;
    }
    // When mixing out, the keyed direction and flags are not applied: Setup restores their setup
    // values, and other blends keep the current ones.
    if (direction == MixDirection::Out) {
        if (blend == MixBlend::Setup) {
            ik.bendDirection = data.bendDirection;
            ik.compress = data.compress;
            ik.stretch = data.stretch;
        }
        return;
    }
    // These three step with the earlier key and ignore percent and alpha. They are stored as
    // floats among the keys, so a flag is true when nonzero.
    ik.bendDirection = int(frames[from * 6 + 3]);
    ik.compress = frames[from * 6 + 4] != 0;
    ik.stretch = frames[from * 6 + 5] != 0;
}

int TransformConstraintTimeline::getPropertyId() const {
    return propertyId(TimelineType::TransformConstraint, constraintIndex);
}

void TransformConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*,
                                        float alpha, MixBlend blend, MixDirection) const {
    TransformConstraint& tc = *skeleton.getTransformConstraints()[size_t(constraintIndex)];
    if (!tc.active)
        return;
    const TransformConstraintData& data = tc.data;
    // Both arrays must follow the order of the values in a key (rotate, translate, scale, shear),
    // because one index addresses all three.
    float* mixes[4] = {&tc.rotateMix, &tc.translateMix, &tc.scaleMix, &tc.shearMix};
    const float setup[4] = {data.rotateMix, data.translateMix, data.scaleMix, data.shearMix};
    size_t from, to;
    float percent;
    if (!locate(time, from, to, percent)) {
        for (int i = 0; i < 4; ++i) {
            if (blend == MixBlend::Setup)
                *mixes[i] = setup[i];
            else if (blend == MixBlend::First)
                *mixes[i] += (setup[i] - *mixes[i]) * alpha;
        }
        return;
    }
    for (size_t i = 0; i < 4; ++i) {
        float v = frames[from * 5 + 1 + i];
        if (to < getFrameCount())
            v += (frames[to * 5 + 1 + i] - v) * percent;
        // Setup mixes from the setup value; the other blends, Add included, move the current value
        // towards the key.
        if (blend == MixBlend::Setup)
            *mixes[i] = setup[i] + (v - setup[i]) * alpha;
        else
            *mixes[i] += (v - *mixes[i]) * alpha;
    }
}

int PathConstraintValueTimeline::getPropertyId() const { return propertyId(getType(), constraintIndex); }

void PathConstraintValueTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*,
                                        float alpha, MixBlend blend, MixDirection) const {
    PathConstraint& pc = *skeleton.getPathConstraints()[size_t(constraintIndex)];
    if (!pc.active)
        return;
    // One class drives both position and spacing, and the type picks the field; the reference
    // below makes later writes land in the constraint.
    const bool position = getType() == TimelineType::PathPosition;
    float& value = position ? pc.position : pc.spacing;
    const float setup = position ? pc.data.position : pc.data.spacing;
    size_t from, to;
    float percent;
    if (!locate(time, from, to, percent)) {
        if (blend == MixBlend::Setup)
            value = setup;
        else if (blend == MixBlend::First)
            value += (setup - value) * alpha;
        return;
    }
    float v = frames[from * 2 + 1];
    if (to < getFrameCount())
        v += (frames[to * 2 + 1] - v) * percent;
    // With setup 10, key 30 and alpha 0.5, Setup gives 20 whatever the current value, while the
    // other blends go halfway from the current value to 30.
    if (blend == MixBlend::Setup)
        value = setup + (v - setup) * alpha;
    else
        value += (v - value) * alpha;
}

int PathConstraintMixTimeline::getPropertyId() const { return propertyId(TimelineType::PathMix, constraintIndex); }

void PathConstraintMixTimeline::apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha,
                                      MixBlend blend, MixDirection) const {
    PathConstraint& pc = *skeleton.getPathConstraints()[size_t(constraintIndex)];
    if (!pc.active)
        return;
    float* mixes[2] = {&pc.rotateMix, &pc.translateMix};
    const float setup[2] = {pc.data.rotateMix, pc.data.translateMix};
    size_t from, to;
    float percent;
    // One search serves both mixes. When it fails, from, to and percent are unset, so the loop
    // must reach its continue before using them.
    const bool keyed = locate(time, from, to, percent);
    for (size_t i = 0; i < 2; ++i) {
        if (!keyed) {
            if (blend == MixBlend::Setup)
                *mixes[i] = setup[i];
            else if (blend == MixBlend::First)
                *mixes[i] += (setup[i] - *mixes[i]) * alpha;
            continue;
        }
        float v = frames[from * 3 + 1 + i];
        if (to < getFrameCount())
            v += (frames[to * 3 + 1 + i] - v) * percent;
        if (blend == MixBlend::Setup)
            *mixes[i] = setup[i] + (v - setup[i]) * alpha;
        else
            *mixes[i] += (v - *mixes[i]) * alpha;
    }
}

// --- animations

Animation::Animation(std::string name, std::vector<std::unique_ptr<Timeline>> timelines, float duration)
    : _name(std::move(name)), _timelines(std::move(timelines)), _duration(duration) {
    // The ids are gathered from the member because the parameter of the similar name has already
    // been moved from.
    for (const auto& timeline : _timelines)
        _ids.insert(timeline->getPropertyId());
}

void Animation::apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<const Event*>* events,
                      float alpha, MixBlend blend, MixDirection direction) const {
    // The duration test avoids std::fmod by zero, which gives NaN. With a duration of 2, going
    // from 3.9 to 4.1 becomes 1.9 to 0.1, and EventTimeline takes a last time above the new one as
    // a wrap.
    if (loop && _duration != 0) {
        time = std::fmod(time, _duration);
        // A negative last time stays as it is, so an event at time 0 still counts as not yet
        // fired.
        if (lastTime > 0)
            lastTime = std::fmod(lastTime, _duration);
    }
    // Stored order matters: a later timeline on the same property mixes with, or overwrites, what
    // an earlier one wrote.
    for (const auto& timeline : _timelines)
        timeline->apply(skeleton, lastTime, time, events, alpha, blend, direction);
}

}  // namespace spine
