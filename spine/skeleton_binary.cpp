/*
 * Decodes a binary skeleton from a byte buffer into a SkeletonData. A bounds-checked cursor hands
 * out numbers, texts and colours, and a reader on top of it builds the objects. The format has no
 * offsets to seek by, so fields must be read in exactly the order and width in which they were
 * stored; one read too many or too few shifts everything after it. Later records name earlier ones
 * by index, which fixes the sequence bones, slots, constraints, skins, events, animations. Bad
 * input throws ReadError from any depth, and the public entry point turns that into null plus an
 * error text.
 */
#include "spine/skeleton_binary.h"

#include "spine/reader_steps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace spine {
namespace {

// Being noreturn, it lets a function with a result, such as readAttachment, end in a call to it
// without a return value.
[[noreturn]] void fail(const std::string& what) { throw ReadError(what); }

// A forward-only cursor over bytes it does not own. _at never passes _end, because each read
// checks the bytes left before it moves on. Multi-byte numbers are stored most significant byte
// first.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t length) : _data(data), _end(length) {}

    // Cannot wrap below zero, since _at stays at or below _end.
    size_t left() const { return _end - _at; }
    uint8_t byte() {
        need(1);
        return _data[_at++];
    }
    int8_t signedByte() { return int8_t(byte()); }
    bool boolean() { return byte() != 0; }
    int32_t int32() {
        need(4);
        // Each byte is widened to uint32_t before the shift, because a byte promoted to int and
        // shifted by 24 could run into the sign bit. The bytes 00 00 01 02 give 258.
        const uint32_t v = uint32_t(_data[_at]) << 24 | uint32_t(_data[_at + 1]) << 16 | uint32_t(_data[_at + 2]) << 8 |
                           uint32_t(_data[_at + 3]);
        _at += 4;
        return int32_t(v);
    }
    int16_t int16() {
        need(2);
        const uint16_t v = uint16_t(_data[_at] << 8 | _data[_at + 1]);
        _at += 2;
        return int16_t(v);
    }
    float real() {
        const uint32_t bits = uint32_t(int32());
        float v;
        // Copies the bit pattern; a plain conversion would turn the integer's value into a float
        // instead.
        std::memcpy(&v, &bits, 4);
        // Refusing NaN here lets later range checks work: a NaN time would slip past the time < 0
        // test in keyTime, as comparisons with NaN are false.
        if (!std::isfinite(v))
            fail("a number that is not finite at byte " + std::to_string(_at - 4));
        return v;
    }
    // Seven bits per byte, lowest group first, with the high bit set while more bytes follow: AC
    // 02 is 0x2C + (2 << 7) = 300. With optimizePositive the bits are taken as they are, so small
    // positive numbers are short but a negative one takes five bytes.
    int32_t varint(bool optimizePositive) {
        uint32_t result = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const uint8_t b = byte();
            result |= uint32_t(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                break;
            // Shift 28 is the fifth byte, the last that a 32-bit number can need. If it still asks
            // for another, the cursor would stop inside the number and misread all that follows.
            if (shift == 28)
                fail("an overlong number at byte " + std::to_string(_at));
        }
        // The lowest bit carries the sign here, so 0, 1, 2, 3 stand for 0, -1, 1, -2. For 3: 3 >>
        // 1 is 1, and 1 xor 0xFFFFFFFF is 0xFFFFFFFE, which is -2.
        if (!optimizePositive)
            result = (result >> 1) ^ uint32_t(-int32_t(result & 1));
        return int32_t(result);
    }
    // A count or index that must lie in 0..limit.
    size_t count(size_t limit, const char* what) {
        // The limit itself is allowed, unlike in index(). Callers often pass the bytes left as the
        // limit: where each entry takes at least one byte, a larger count cannot be true and is
        // refused before anything is looped over or allocated. Five-byte numbers with the top bit
        // set arrive negative.
        const int32_t n = varint(true);
        if (n < 0 || size_t(n) > limit)
            fail(std::string(what) + " out of range: " + std::to_string(n));
        return size_t(n);
    }
    // An index into a list of `size` entries.
    size_t index(size_t size, const char* what) {
        // The size itself is refused, so with an empty list every index fails and callers may use
        // the result as a subscript directly.
        const int32_t n = varint(true);
        if (n < 0 || size_t(n) >= size)
            fail(std::string(what) + " out of range: " + std::to_string(n));
        return size_t(n);
    }
    // Null (false) for the empty marker.
    bool string(std::string& out) {
        // The stored length is one more than the text's: 0 is null, 1 is the empty text, 6 is five
        // bytes. Hence the comparison with left() + 1: with 4 bytes left, 5 is the largest length
        // accepted. On null, out keeps its former value.
        const int32_t length = varint(true);
        if (length < 0 || size_t(length) > left() + 1)
            fail("a text longer than the bytes left, at byte " + std::to_string(_at));
        if (length == 0)
            return false;
        out.assign(reinterpret_cast<const char*>(_data + _at), size_t(length) - 1);
        _at += size_t(length) - 1;
        return true;
    }
    // For callers that need not tell null from an empty text; both come back empty.
    std::string stringOrEmpty() {
        std::string s;
        string(s);
        return s;
    }
    Color color() {
        // Red is the top byte and alpha the lowest, each mapped from 0..255 to 0..1, so 0x80
        // becomes about 0.502.
        const uint32_t v = uint32_t(int32());
        return Color(float((v >> 24) & 0xFF) / 255, float((v >> 16) & 0xFF) / 255, float((v >> 8) & 0xFF) / 255,
                     float(v & 0xFF) / 255);
    }

private:
    // Subtracts rather than testing _at + n > _end, as that sum could wrap for a huge n.
    void need(size_t n) {
        if (_end - _at < n)
            fail("the file ends early, at byte " + std::to_string(_at));
    }
    // Borrowed, so the buffer must outlive the reader. The finished data does not need it, since
    // texts are copied out.
    const uint8_t* _data;
    size_t _end;
    size_t _at = 0;
};

// The timelines of one animation as they are read, and its duration so far.
struct AnimationParts {
    // Goes into the error texts of the part readers.
    std::string name;
    std::vector<std::unique_ptr<Timeline>> timelines;
    // Raised by keyTime to the latest key time met in any timeline of the animation.
    float duration = 0;
};

// Reads one skeleton and is then spent, as read() moves _data out. Its methods lean on shared
// state: _strings must be filled before any shared text is fetched, the lists in _data before
// anything indexes them, and _nonessential before the first optional field.
class Reader {
public:
    Reader(const Atlas* atlas, float scale, const uint8_t* data, size_t length)
        : _atlas(atlas), _scale(scale), _in(data, length) {}
    std::unique_ptr<SkeletonData> read();

private:
    // A shared string by its number (0: none).
    bool stringRef(std::string& out) {
        // Uses count, not index, because the numbers start at 1 and 0 means none: with three
        // texts, 0 to 3 are valid and 3 fetches _strings[2].
        const size_t n = _in.count(_strings.size(), "a shared text");
        if (n == 0)
            return false;
        out = _strings[n - 1];
        return true;
    }
    std::string stringRefOrEmpty() {
        std::string s;
        stringRef(s);
        return s;
    }
    std::vector<BoneData*> boneList();
    Skin* readSkin(bool defaultSkin);
    std::unique_ptr<Attachment> readAttachment(int slotIndex, const std::string& key);
    void readVertices(VertexAttachment& attachment, size_t vertexCount);
    AtlasRegion* regionFor(const std::string& path);
    void readCurve(CurveTimeline& timeline, size_t frame);
    void readAnimation(const std::string& name);
    // The parts of an animation, in the file's order.
    void readSlotTimelines(AnimationParts& parts);
    void readBoneTimelines(AnimationParts& parts);
    void readIkTimelines(AnimationParts& parts);
    void readTransformTimelines(AnimationParts& parts);
    void readPathTimelines(AnimationParts& parts);
    void readDeformTimelines(AnimationParts& parts);
    void readDeformTimeline(AnimationParts& parts, int slot, VertexAttachment& attachment);
    void readDrawOrderTimeline(AnimationParts& parts);
    void readEventTimeline(AnimationParts& parts);
    // A timeline's key count, which may not be 0.
    size_t keyCount(const AnimationParts& parts);
    // Each key's time and values (from `valuesOf`), with a curve between keys.
    template <class T, class ValuesOf>
    void readKeys(AnimationParts& parts, T& timeline, ValuesOf valuesOf);
    // A key takes more than one byte, so a count above the bytes left is refused before a timeline
    // is allocated for it.
    size_t frameCount() { return _in.count(_in.left(), "a key count"); }
    // Indices into one of the data's lists, for a skin.
    template <class T>
    std::vector<T*> indexList(const std::vector<std::unique_ptr<T>>& list, const char* what);
    // A Fixed position is a distance and follows the skeleton's scale; otherwise it is a share of
    // the path and stays. At scale 0.5 a fixed 100 becomes 50, while a share of 0.25 remains 0.25.
    // The mode must already be set in pc.
    float positionScale(const PathConstraintData& pc) const {
        return pc.positionMode == PositionMode::Fixed ? _scale : 1.0f;
    }
    // Here Percent is the exception, and every other spacing mode is scaled as a distance.
    float spacingScale(const PathConstraintData& pc) const {
        return pc.spacingMode == SpacingMode::Percent ? 1.0f : _scale;
    }

    const Atlas* _atlas;
    float _scale;
    Bytes _in;
    // Set from the header. It decides whether optional fields exist in the input at all, so every
    // test of it must match the layout or later reads go out of step.
    bool _nonessential = false;
    std::vector<std::string> _strings;
    std::unique_ptr<SkeletonData> _data;
    // Linked meshes wait here until all skins are read, then read() joins them. The entries point
    // at meshes whose ownership has moved on to a skin.
    std::vector<LinkedMesh> _linked;
};

// The returned pointers do not own the bones. They stay valid as _data->bones grows, because each
// BoneData has its own allocation.
std::vector<BoneData*> Reader::boneList() {
    const size_t n = _in.count(_data->bones.size(), "a bone count");
    std::vector<BoneData*> bones;
    for (size_t i = 0; i < n; ++i)
        bones.push_back(_data->bones[_in.index(_data->bones.size(), "a bone")].get());
    return bones;
}

AtlasRegion* Reader::regionFor(const std::string& path) { return regionOf(_atlas, path); }

// A leading flag picks one of two layouts. Unweighted vertices are plain x, y pairs, and bones
// stays empty. Weighted ones put a bone count and then that many bone indices into bones, and x,
// y, weight per bone into vertices: a vertex held by bones 3 and 5 appends 2, 3, 5 to bones and
// six floats to vertices.
void Reader::readVertices(VertexAttachment& attachment, size_t vertexCount) {
    // Two floats per vertex in either layout, because a weighted vertex also ends up as a single
    // world position.
    attachment.worldVerticesLength = vertexCount * 2;
    attachment.id = nextVertexAttachmentId();
    if (!_in.boolean()) {
        // A pair is two four-byte floats, hence 8. Testing first keeps a wrong count from sizing
        // the vector.
        if (vertexCount * 8 > _in.left())
            fail("attachment " + attachment.getName() + ": more vertices than bytes");
        attachment.vertices.resize(vertexCount * 2);
        for (float& v : attachment.vertices)
            v = _in.real() * _scale;
        return;
    }
    for (size_t i = 0; i < vertexCount; ++i) {
        const size_t bones = _in.count(_data->bones.size(), "a weight count");
        attachment.bones.push_back(int(bones));
        for (size_t b = 0; b < bones; ++b) {
            attachment.bones.push_back(int(_in.index(_data->bones.size(), "a weighted bone")));
            attachment.vertices.push_back(_in.real() * _scale);
            attachment.vertices.push_back(_in.real() * _scale);
            // The weight is a share, not a length, so it is not scaled as x and y are.
            attachment.vertices.push_back(_in.real());
        }
    }
}

// Reads one attachment of any type. The name falls back to the skin's key, and an image path falls
// back to that name, so the name must be settled before the switch. Lengths are multiplied by
// _scale; angles, scale factors and colours are not.
std::unique_ptr<Attachment> Reader::readAttachment(int slotIndex, const std::string& key) {
    std::string name;
    if (!stringRef(name))
        name = key;
    const uint8_t type = _in.byte();
    switch (type) {
    case 0: {
        auto region = std::make_unique<RegionAttachment>(name);
        if (!stringRef(region->path))
            region->path = name;
        region->rotation = _in.real();
        region->x = _in.real() * _scale;
        region->y = _in.real() * _scale;
        region->scaleX = _in.real();
        region->scaleY = _in.real();
        region->width = _in.real() * _scale;
        region->height = _in.real() * _scale;
        region->getColor() = _in.color();
        placeOnRegion(*region, regionFor(region->path));
        // Kept last, once the placement, size and region that describe the quad are all set.
        region->updateOffset();
        return region;
    }
    case 1: {
        auto box = std::make_unique<BoundingBoxAttachment>(name);
        // The count is an argument, so it is read before readVertices starts and takes the
        // weighted flag, which is the stored order.
        readVertices(*box, _in.count(65536, "a vertex count"));
        if (_nonessential)
            box->color = _in.color();
        return box;
    }
    case 2: {
        auto mesh = std::make_unique<MeshAttachment>(name);
        if (!stringRef(mesh->path))
            mesh->path = name;
        mesh->region = regionFor(mesh->path);
        mesh->getColor() = _in.color();
        const size_t vertexCount = _in.count(65536, "a vertex count");
        // Each vertex has a u and a v of four bytes, checked before the resize below.
        if (vertexCount * 8 > _in.left())
            fail("mesh " + name + ": more UVs than bytes");
        mesh->regionUVs.resize(vertexCount * 2);
        for (float& uv : mesh->regionUVs)
            uv = _in.real();
        // Indices are two bytes each, so no more than half the bytes left can be there.
        const size_t indices = _in.count(_in.left() / 2, "a triangle list length");
        if (indices % 3 != 0)
            fail("mesh " + name + ": the triangle list is not whole triangles");
        for (size_t i = 0; i < indices; ++i) {
            // Read as signed and turned back to unsigned: index 40000 arrives as -25536, and the
            // cast to uint16_t restores 40000. Without the cast, the upper half of the range would
            // be lost.
            const int16_t v = _in.int16();
            if (uint16_t(v) >= vertexCount)
                fail("mesh " + name + ": a triangle names a vertex out of range");
            mesh->triangles.push_back(uint16_t(v));
        }
        // Takes the UV list's count, as the input stores no second one, so UVs and positions
        // always match in number.
        readVertices(*mesh, vertexCount);
        // Stored in vertices but kept in floats, so a hull of 4 vertices becomes 8.
        mesh->hullLength = int(_in.count(vertexCount, "a hull length")) * 2;
        if (_nonessential) {
            const size_t edges = _in.count(_in.left() / 2, "an edge list length");
            for (size_t i = 0; i < edges; ++i)
                mesh->edges.push_back(uint16_t(_in.int16()));
            mesh->width = _in.real() * _scale;
            mesh->height = _in.real() * _scale;
        }
        // Needs regionUVs and the region, both set above.
        mesh->updateUVs();
        return mesh;
    }
    case 3: {
        auto mesh = std::make_unique<MeshAttachment>(name);
        if (!stringRef(mesh->path))
            mesh->path = name;
        mesh->region = regionFor(mesh->path);
        mesh->getColor() = _in.color();
        // Braces evaluate their entries from left to right, which keeps the two texts and the flag
        // in stored order. Arguments in a plain call have no such guarantee.
        LinkedMesh linked{mesh.get(), stringRefOrEmpty(), slotIndex, stringRefOrEmpty(), _in.boolean()};
        if (_nonessential) {
            mesh->width = _in.real() * _scale;
            mesh->height = _in.real() * _scale;
        }
        // The mesh pointer inside stays good after the return, since moving the unique_ptr hands
        // over ownership without moving the mesh.
        _linked.push_back(std::move(linked));
        return mesh;
    }
    case 4: {
        auto path = std::make_unique<PathAttachment>(name);
        path->closed = _in.boolean();
        path->constantSpeed = _in.boolean();
        const size_t vertexCount = _in.count(65536, "a vertex count");
        readVertices(*path, vertexCount);
        // One length per curve, and a curve takes three vertices: 12 vertices are followed by 4
        // lengths. They are distances, so they are scaled like the vertices.
        for (size_t i = 0; i < vertexCount / 3; ++i)
            path->lengths.push_back(_in.real() * _scale);
        if (_nonessential)
            path->color = _in.color();
        return path;
    }
    case 5: {
        auto point = std::make_unique<PointAttachment>(name);
        point->rotation = _in.real();
        point->x = _in.real() * _scale;
        point->y = _in.real() * _scale;
        if (_nonessential)
            point->color = _in.color();
        return point;
    }
    case 6: {
        auto clip = std::make_unique<ClippingAttachment>(name);
        // An index into the slots, which works because read() finishes the slots before any skin.
        clip->endSlot = int(_in.index(_data->slots.size(), "a clipping end slot"));
        readVertices(*clip, _in.count(65536, "a vertex count"));
        if (_nonessential)
            clip->color = _in.color();
        return clip;
    }
    default:
        // An unknown type cannot be skipped, because the record's length is not stored and the
        // next record could not be found.
        fail("attachment " + name + ": unknown type " + std::to_string(type));
    }
}

template <class T>
std::vector<T*> Reader::indexList(const std::vector<std::unique_ptr<T>>& list, const char* what) {
    std::vector<T*> found;
    // n is set in the loop's first clause, so the count is read once and before the entries. The
    // other loops of this shape depend on the same thing.
    for (size_t i = 0, n = _in.count(list.size(), what); i < n; ++i)
        found.push_back(list[_in.index(list.size(), what)].get());
    return found;
}

// The default skin is stored without a name or lists of bones and constraints, and may be absent;
// a named skin has them all and is always added. Both then hold slots, each with its attachments
// under their keys.
Skin* Reader::readSkin(bool defaultSkin) {
    Skin* skin;
    if (defaultSkin) {
        const size_t slots = _in.count(_data->slots.size(), "a skin's slot count");
        // Nothing is added to skins in this case, so the first named skin takes index 0. Deform
        // timelines count skins by that same list.
        if (slots == 0)
            return nullptr;
        _data->skins.push_back(std::make_unique<Skin>("default"));
        skin = _data->skins.back().get();
        _data->defaultSkin = skin;
        for (size_t s = 0; s < slots; ++s) {
            const int slot = int(_in.index(_data->slots.size(), "a skin slot"));
            const size_t n = _in.count(_in.left(), "an attachment count");
            for (size_t a = 0; a < n; ++a) {
                const std::string key = stringRefOrEmpty();
                skin->setAttachment(slot, key, readAttachment(slot, key));
            }
        }
        return skin;
    }
    _data->skins.push_back(std::make_unique<Skin>(stringRefOrEmpty()));
    skin = _data->skins.back().get();
    // These lists resolve to pointers at once, which is why bones and all constraints come before
    // the skins.
    skin->bones = boneList();
    skin->ikConstraints = indexList(_data->ikConstraints, "a skin's IK constraint");
    skin->transformConstraints = indexList(_data->transformConstraints, "a skin's transform constraint");
    skin->pathConstraints = indexList(_data->pathConstraints, "a skin's path constraint");
    const size_t slots = _in.count(_data->slots.size(), "a skin's slot count");
    for (size_t s = 0; s < slots; ++s) {
        const int slot = int(_in.index(_data->slots.size(), "a skin slot"));
        const size_t n = _in.count(_in.left(), "an attachment count");
        for (size_t a = 0; a < n; ++a) {
            const std::string key = stringRefOrEmpty();
            skin->setAttachment(slot, key, readAttachment(slot, key));
        }
    }
    return skin;
}

// Reads how to pass from key frame to the next. Callers leave it out after the last key, which has
// no next one.
void Reader::readCurve(CurveTimeline& timeline, size_t frame) {
    switch (_in.byte()) {
    case 1:
        timeline.setStepped(frame);
        break;
    case 2: {
        // Declarators in one statement are evaluated in turn, so the four numbers are read in
        // stored order.
        const float cx1 = _in.real(), cy1 = _in.real(), cx2 = _in.real(), cy2 = _in.real();
        timeline.setCurve(frame, cx1, cy1, cx2, cy2);
        break;
    }
    default:
        // Other values, 0 among them, carry no further bytes and leave the frame's curve as the
        // timeline was built.
        break;
    }
}

// The eight parts carry no tags. Each is there even when empty, as a count of 0, so all eight
// readers must run and in this order.
void Reader::readAnimation(const std::string& name) {
    AnimationParts parts{name, {}, 0};
    readSlotTimelines(parts);
    readBoneTimelines(parts);
    readIkTimelines(parts);
    readTransformTimelines(parts);
    readPathTimelines(parts);
    readDeformTimelines(parts);
    readDrawOrderTimeline(parts);
    readEventTimeline(parts);
    _data->animations.push_back(std::make_unique<Animation>(name, std::move(parts.timelines), parts.duration));
}

size_t Reader::keyCount(const AnimationParts& parts) {
    const size_t frames = frameCount();
    // Refused before a timeline is built, so those made with this count have at least one key.
    if (frames == 0)
        fail("animation " + parts.name + ": a timeline without keys");
    return frames;
}

float keyTime(AnimationParts& parts, float time) {
    if (time < 0)
        fail("animation " + parts.name + ": negative key time");
    parts.duration = std::max(parts.duration, time);
    return time;
}

template <class T, class ValuesOf>
void Reader::readKeys(AnimationParts& parts, T& timeline, ValuesOf valuesOf) {
    const size_t frames = timeline.getFrameCount();
    for (size_t f = 0; f < frames; ++f) {
        const float time = keyTime(parts, _in.real());
        const auto values = valuesOf();
        timeline.setFrame(f, time, values.data());
        // Three keys have only two curves between them; reading one after the last would eat into
        // the next record.
        if (f + 1 < frames)
            readCurve(timeline, f);
    }
}

void Reader::readSlotTimelines(AnimationParts& parts) {
    const size_t slotCount = _data->slots.size();
    for (size_t i = 0, n = _in.count(slotCount, "a slot timeline count"); i < n; ++i) {
        const int slot = int(_in.index(slotCount, "a timeline slot"));
        for (size_t t = 0, m = _in.count(_in.left(), "a timeline count"); t < m; ++t) {
            const uint8_t type = _in.byte();
            // Type and key count precede the keys for every type, so both are read before
            // branching.
            const size_t frames = keyCount(parts);
            if (type == 0) {
                auto timeline = std::make_unique<AttachmentTimeline>(frames, slot);
                // Attachment names cannot be blended, so no curves are stored between these keys
                // and readKeys does not fit.
                for (size_t f = 0; f < frames; ++f) {
                    timeline->times[f] = keyTime(parts, _in.real());
                    timeline->names[f] = stringRefOrEmpty();
                }
                parts.timelines.push_back(std::move(timeline));
            } else if (type == 1) {
                auto timeline = std::make_unique<ColorTimeline>(frames, slot);
                readKeys(parts, *timeline, [&] {
                    const Color c = _in.color();
                    return std::array<float, 4>{c.r, c.g, c.b, c.a};
                });
                parts.timelines.push_back(std::move(timeline));
            } else if (type == 2) {
                auto timeline = std::make_unique<TwoColorTimeline>(frames, slot);
                readKeys(parts, *timeline, [&] {
                    const Color light = _in.color();
                    // The dark colour is 0x..RRGGBB: its bytes land in g, b and a.
                    const Color dark = _in.color();
                    // For 0x00FF8000 the colour reader gives r 0, g 1, b about 0.502 and a 0, so
                    // the dark red, green and blue are 1, 0.502 and 0. Its r is the unused top
                    // byte.
                    return std::array<float, 7>{light.r, light.g, light.b, light.a, dark.g, dark.b, dark.a};
                });
                parts.timelines.push_back(std::move(timeline));
            } else {
                fail("animation " + parts.name + ": unknown slot timeline " + std::to_string(type));
            }
        }
    }
}

void Reader::readBoneTimelines(AnimationParts& parts) {
    const size_t boneCount = _data->bones.size();
    for (size_t i = 0, n = _in.count(boneCount, "a bone timeline count"); i < n; ++i) {
        const int bone = int(_in.index(boneCount, "a timeline bone"));
        for (size_t t = 0, m = _in.count(_in.left(), "a timeline count"); t < m; ++t) {
            const uint8_t type = _in.byte();
            const size_t frames = keyCount(parts);
            if (type == 0) {
                auto timeline = std::make_unique<RotateTimeline>(frames, bone);
                readKeys(parts, *timeline, [&] { return std::array<float, 1>{_in.real()}; });
                parts.timelines.push_back(std::move(timeline));
            } else if (type <= 3) {
                const TimelineType kind = type == 1   ? TimelineType::Translate
                                          : type == 2 ? TimelineType::Scale
                                                      : TimelineType::Shear;
                // Only a translation is a length. Scale factors and shear angles must keep their
                // values whatever the skeleton's scale.
                const float scale = kind == TimelineType::Translate ? _scale : 1.0f;
                auto timeline = std::make_unique<BoneTwoValuesTimeline>(kind, frames, bone);
                readKeys(parts, *timeline, [&] {
                    const float x = _in.real() * scale;
                    return std::array<float, 2>{x, _in.real() * scale};
                });
                parts.timelines.push_back(std::move(timeline));
            } else {
                fail("animation " + parts.name + ": unknown bone timeline " + std::to_string(type));
            }
        }
    }
}

void Reader::readIkTimelines(AnimationParts& parts) {
    for (size_t i = 0, n = _in.count(_data->ikConstraints.size(), "an IK timeline count"); i < n; ++i) {
        const int index = int(_in.index(_data->ikConstraints.size(), "an IK constraint"));
        // No type byte here, as each constraint entry is one timeline. The index is read in its
        // own statement above because the key count follows it.
        auto timeline = std::make_unique<IkConstraintTimeline>(keyCount(parts), index);
        readKeys(parts, *timeline, [&] {
            // The separate declarators fix the reading order. The bend sign and the flags become
            // floats, since a key's values are handed over as one float array.
            const float mix = _in.real(), softness = _in.real() * _scale;
            const float bend = float(_in.signedByte()), compress = _in.boolean() ? 1.0f : 0.0f;
            return std::array<float, 5>{mix, softness, bend, compress, _in.boolean() ? 1.0f : 0.0f};
        });
        parts.timelines.push_back(std::move(timeline));
    }
}

void Reader::readTransformTimelines(AnimationParts& parts) {
    for (size_t i = 0, n = _in.count(_data->transformConstraints.size(), "a transform timeline count"); i < n; ++i) {
        const int index = int(_in.index(_data->transformConstraints.size(), "a transform constraint"));
        auto timeline = std::make_unique<TransformConstraintTimeline>(keyCount(parts), index);
        readKeys(parts, *timeline, [&] {
            // All four are mixes, so none is scaled.
            std::array<float, 4> mixes;
            for (float& mix : mixes)
                mix = _in.real();
            return mixes;
        });
        parts.timelines.push_back(std::move(timeline));
    }
}

// Per constraint: position (0), spacing (1) and mix (2) timelines, the first
// two scaled where the constraint's mode makes them distances.
void Reader::readPathTimelines(AnimationParts& parts) {
    const size_t count = _data->pathConstraints.size();
    for (size_t i = 0, n = _in.count(count, "a path timeline count"); i < n; ++i) {
        const int index = int(_in.index(count, "a path constraint"));
        // Needed for its modes, which decide whether the values below are distances. It relies on
        // the constraints having been read already.
        const PathConstraintData& data = *_data->pathConstraints[size_t(index)];
        for (size_t t = 0, m = _in.count(_in.left(), "a timeline count"); t < m; ++t) {
            const uint8_t type = _in.byte();
            const size_t frames = keyCount(parts);
            if (type == 0 || type == 1) {
                const float scale = type == 0 ? positionScale(data) : spacingScale(data);
                auto timeline = std::make_unique<PathConstraintValueTimeline>(
                    type == 0 ? TimelineType::PathPosition : TimelineType::PathSpacing, frames, index);
                readKeys(parts, *timeline, [&] { return std::array<float, 1>{_in.real() * scale}; });
                parts.timelines.push_back(std::move(timeline));
            } else if (type == 2) {
                auto timeline = std::make_unique<PathConstraintMixTimeline>(frames, index);
                readKeys(parts, *timeline, [&] {
                    const float rotate = _in.real();
                    return std::array<float, 2>{rotate, _in.real()};
                });
                parts.timelines.push_back(std::move(timeline));
            } else {
                fail("animation " + parts.name + ": unknown path timeline " + std::to_string(type));
            }
        }
    }
}

void Reader::readDeformTimelines(AnimationParts& parts) {
    const size_t slotCount = _data->slots.size();
    for (size_t i = 0, n = _in.count(_data->skins.size(), "a deform skin count"); i < n; ++i) {
        // The index counts the skins in the order read() added them, with the default skin first
        // if there is one.
        const Skin& skin = *_data->skins[_in.index(_data->skins.size(), "a deform skin")];
        for (size_t s = 0, m = _in.count(slotCount, "a deform slot count"); s < m; ++s) {
            const int slot = int(_in.index(slotCount, "a deform slot"));
            for (size_t a = 0, k = _in.count(_in.left(), "a deform attachment count"); a < k; ++a) {
                const std::string attachmentName = stringRefOrEmpty();
                Attachment* attachment = skin.getAttachment(slot, attachmentName);
                // Guards the cast below. Region and point attachments have no vertex list, while
                // the other types go through VertexAttachment. A name the skin lacks is refused
                // too.
                if (!attachment || attachment->getType() == AttachmentType::Region ||
                    attachment->getType() == AttachmentType::Point)
                    fail("animation " + parts.name + ": deform of no vertex attachment '" + attachmentName + "'");
                readDeformTimeline(parts, slot, *static_cast<VertexAttachment*>(attachment));
            }
        }
    }
}

void Reader::readDeformTimeline(AnimationParts& parts, int slot, VertexAttachment& attachment) {
    const bool weighted = attachment.isWeighted();
    // Weighted vertices hold x, y, weight per bone, and only x and y can be deformed: 12 floats
    // leave 8 offsets. Unweighted vertices have one offset per float.
    const size_t length = weighted ? attachment.vertices.size() / 3 * 2 : attachment.vertices.size();
    const size_t frames = keyCount(parts);
    auto timeline = std::make_unique<DeformTimeline>(frames, slot, &attachment);
    for (size_t f = 0; f < frames; ++f) {
        timeline->times[f] = keyTime(parts, _in.real());
        std::vector<float> deform(length, 0.0f);
        // Only the run of changed floats is stored, and end is first its length, not its last
        // place. With length 8, a count of 2 and a start of 4 fill deform[4] and deform[5], and
        // the rest stay 0. A count of 0 has no start after it.
        const size_t end = _in.count(length, "a deform length");
        if (end != 0) {
            // Limiting the start to length - end keeps the run inside deform; the subtraction
            // cannot wrap, as end was held to length.
            const size_t start = _in.count(length - end, "a deform start");
            for (size_t v = start; v < start + end; ++v)
                deform[v] = _in.real() * _scale;
        }
        // Unweighted keys hold finished positions, so the setup vertex is added: an offset of 2 on
        // a vertex at 10 is stored as 12. Weighted keys stay offsets.
        if (!weighted)
            for (size_t v = 0; v < length; ++v)
                deform[v] += attachment.vertices[v];
        timeline->vertices[f] = std::move(deform);
        if (f + 1 < frames)
            readCurve(*timeline, f);
    }
    parts.timelines.push_back(std::move(timeline));
}

void Reader::readDrawOrderTimeline(AnimationParts& parts) {
    const size_t slotCount = _data->slots.size();
    const size_t keys = _in.count(_in.left(), "a draw order key count");
    // Without keys no timeline is made, so unlike keyCount this reader accepts 0.
    if (keys == 0)
        return;
    auto timeline = std::make_unique<DrawOrderTimeline>(keys);
    for (size_t i = 0; i < keys; ++i) {
        timeline->times[i] = keyTime(parts, _in.real());
        const size_t offsets = _in.count(slotCount, "a draw order offset count");
        // The time is already stored; the key's order stays as the timeline was built.
        if (offsets == 0)
            continue;
        std::vector<std::pair<size_t, int>> pairs;
        for (size_t o = 0; o < offsets; ++o) {
            // Read in its own statement, since the order of arguments within emplace_back is not
            // fixed and the slot comes first.
            const size_t slot = _in.index(slotCount, "a draw order slot");
            // An offset may be negative. It is stored as its plain 32 bits, so -1 comes as FF FF
            // FF FF 0F and the cast to int32_t restores it.
            pairs.emplace_back(slot, _in.varint(true));
        }
        timeline->orders[i] = drawOrderFromOffsets(slotCount, pairs, parts.name);
    }
    parts.timelines.push_back(std::move(timeline));
}

void Reader::readEventTimeline(AnimationParts& parts) {
    const size_t keys = _in.count(_in.left(), "an event key count");
    if (keys == 0)
        return;
    auto timeline = std::make_unique<EventTimeline>(keys);
    for (size_t i = 0; i < keys; ++i) {
        auto event = std::make_unique<Event>();
        event->time = keyTime(parts, _in.real());
        // Works only because read() loads the event list before the animations.
        const EventData& data = *_data->events[_in.index(_data->events.size(), "an event")];
        event->data = &data;
        // Event numbers may well be negative, so they use the form with the sign in the lowest
        // bit.
        event->intValue = _in.varint(false);
        event->floatValue = _in.real();
        // A flag says whether the key brings its own text; if not, the event's default is copied
        // and nothing more is read.
        event->stringValue = _in.boolean() ? _in.stringOrEmpty() : data.stringValue;
        event->volume = data.volume;
        event->balance = data.balance;
        // Volume and balance are stored only for events with sound. This test must agree with the
        // layout, or the next key starts at the wrong byte.
        if (!data.audioPath.empty()) {
            event->volume = _in.real();
            event->balance = _in.real();
        }
        // The time is taken from the event before the next line moves the event away.
        timeline->times[i] = event->time;
        timeline->events[i] = std::move(event);
    }
    parts.timelines.push_back(std::move(timeline));
}

// Reads the whole skeleton from top to bottom. Each list is complete before the records that index
// it, so the blocks cannot be swapped even where they look independent.
std::unique_ptr<SkeletonData> Reader::read() {
    _data = std::make_unique<SkeletonData>();
    _data->hash = _in.stringOrEmpty();
    _data->version = _in.stringOrEmpty();
    _data->x = _in.real();
    _data->y = _in.real();
    _data->width = _in.real();
    _data->height = _in.real();
    _nonessential = _in.boolean();
    if (_nonessential) {
        // These values are dropped, but they must still be read to move the cursor past them.
        _in.real();  // frames per second
        _in.stringOrEmpty();  // images folder
        _in.stringOrEmpty();  // audio folder
    }
    // Must come before the slots, whose attachment names are the first shared texts looked up.
    for (size_t i = 0, n = _in.count(_in.left(), "a shared text count"); i < n; ++i)
        _strings.push_back(_in.stringOrEmpty());

    for (size_t i = 0, n = _in.count(_in.left(), "a bone count"); i < n; ++i) {
        auto bone = std::make_unique<BoneData>();
        bone->index = int(i);
        bone->name = _in.stringOrEmpty();
        // Only the first bone has no parent. The index is checked against the bones read so far,
        // and this one is not yet among them, so a parent always precedes its children and no
        // cycle can form.
        if (i > 0)
            bone->parent = _data->bones[_in.index(_data->bones.size(), "a parent bone")].get();
        bone->rotation = _in.real();
        bone->x = _in.real() * _scale;
        bone->y = _in.real() * _scale;
        bone->scaleX = _in.real();
        bone->scaleY = _in.real();
        bone->shearX = _in.real();
        bone->shearY = _in.real();
        bone->length = _in.real() * _scale;
        // The range check makes the cast valid, and the stored number must match the order of the
        // enum's values.
        bone->transformMode = TransformMode(_in.index(5, "a transform mode"));
        bone->skinRequired = _in.boolean();
        if (_nonessential)
            _in.int32();  // colour in the editor
        _data->bones.push_back(std::move(bone));
    }
    for (size_t i = 0, n = _in.count(_in.left(), "a slot count"); i < n; ++i) {
        auto slot = std::make_unique<SlotData>();
        slot->index = int(i);
        slot->name = _in.stringOrEmpty();
        slot->boneData = _data->bones[_in.index(_data->bones.size(), "a slot's bone")].get();
        slot->color = _in.color();
        const uint32_t dark = uint32_t(_in.int32());
        // All bits set means no dark colour. Otherwise the layout is 00RRGGBB, so white is
        // 0x00FFFFFF and does not collide with the marker.
        if (dark != 0xFFFFFFFFu) {
            slot->hasDarkColor = true;
            slot->darkColor = Color(float((dark >> 16) & 0xFF) / 255, float((dark >> 8) & 0xFF) / 255,
                                    float(dark & 0xFF) / 255, 1);
        }
        slot->attachmentName = stringRefOrEmpty();
        slot->blendMode = BlendMode(_in.index(4, "a blend mode"));
        _data->slots.push_back(std::move(slot));
    }
    for (size_t i = 0, n = _in.count(_in.left(), "an IK count"); i < n; ++i) {
        auto ik = std::make_unique<IkConstraintData>();
        ik->name = _in.stringOrEmpty();
        // The limit, 1048576, keeps the value well within an int.
        ik->order = int(_in.count(1 << 20, "an order"));
        ik->skinRequired = _in.boolean();
        ik->bones = boneList();
        if (ik->bones.empty() || ik->bones.size() > 2)
            fail("IK constraint " + ik->name + ": needs one or two bones");
        // The two-bone solver bends a parent and its child, so the second bone must hang directly
        // from the first.
        if (ik->bones.size() == 2 && ik->bones[1]->parent != ik->bones[0])
            fail("IK constraint " + ik->name + ": the second bone is no child of the first");
        ik->target = _data->bones[_in.index(_data->bones.size(), "an IK target")].get();
        ik->mix = _in.real();
        ik->softness = _in.real() * _scale;
        // Reduced to a sign: any negative value gives -1, and 0 counts as 1.
        ik->bendDirection = _in.signedByte() < 0 ? -1 : 1;
        ik->compress = _in.boolean();
        ik->stretch = _in.boolean();
        ik->uniform = _in.boolean();
        _data->ikConstraints.push_back(std::move(ik));
    }
    for (size_t i = 0, n = _in.count(_in.left(), "a transform count"); i < n; ++i) {
        auto tc = std::make_unique<TransformConstraintData>();
        tc->name = _in.stringOrEmpty();
        tc->order = int(_in.count(1 << 20, "an order"));
        tc->skinRequired = _in.boolean();
        tc->bones = boneList();
        tc->target = _data->bones[_in.index(_data->bones.size(), "a transform target")].get();
        tc->local = _in.boolean();
        tc->relative = _in.boolean();
        tc->offsetRotation = _in.real();
        tc->offsetX = _in.real() * _scale;
        tc->offsetY = _in.real() * _scale;
        tc->offsetScaleX = _in.real();
        tc->offsetScaleY = _in.real();
        tc->offsetShearY = _in.real();
        tc->rotateMix = _in.real();
        tc->translateMix = _in.real();
        tc->scaleMix = _in.real();
        tc->shearMix = _in.real();
        _data->transformConstraints.push_back(std::move(tc));
    }
    for (size_t i = 0, n = _in.count(_in.left(), "a path count"); i < n; ++i) {
        auto pc = std::make_unique<PathConstraintData>();
        pc->name = _in.stringOrEmpty();
        pc->order = int(_in.count(1 << 20, "an order"));
        pc->skinRequired = _in.boolean();
        pc->bones = boneList();
        // A path constraint targets a slot, not a bone, since the path is the attachment the slot
        // shows.
        pc->target = _data->slots[_in.index(_data->slots.size(), "a path target")].get();
        // The modes must be set before position and spacing are read, because positionScale and
        // spacingScale look at them.
        pc->positionMode = PositionMode(_in.index(2, "a position mode"));
        pc->spacingMode = SpacingMode(_in.index(3, "a spacing mode"));
        pc->rotateMode = RotateMode(_in.index(3, "a rotate mode"));
        pc->offsetRotation = _in.real();
        pc->position = _in.real() * positionScale(*pc);
        pc->spacing = _in.real() * spacingScale(*pc);
        pc->rotateMix = _in.real();
        pc->translateMix = _in.real();
        _data->pathConstraints.push_back(std::move(pc));
    }
    // The default skin is stored first, without being counted in the number that follows. The
    // result may be null and is not needed here.
    readSkin(true);
    for (size_t i = 0, n = _in.count(_in.left(), "a skin count"); i < n; ++i)
        readSkin(false);
    // Waits for all skins, and must come before the animations: readAttachment leaves a linked
    // mesh's vertices empty, and readDeformTimeline sizes its keys by them.
    for (const LinkedMesh& linked : _linked)
        joinLinkedMesh(*_data, linked);
    for (size_t i = 0, n = _in.count(_in.left(), "an event count"); i < n; ++i) {
        auto event = std::make_unique<EventData>();
        event->name = stringRefOrEmpty();
        event->intValue = _in.varint(false);
        event->floatValue = _in.real();
        event->stringValue = _in.stringOrEmpty();
        event->audioPath = _in.stringOrEmpty();
        // The same test as in readEventTimeline: without an audio path neither number is stored,
        // and both fields keep their defaults.
        if (!event->audioPath.empty()) {
            event->volume = _in.real();
            event->balance = _in.real();
        }
        _data->events.push_back(std::move(event));
    }
    // Last, because timelines index slots, bones, constraints, skins and events.
    for (size_t i = 0, n = _in.count(_in.left(), "an animation count"); i < n; ++i)
        readAnimation(_in.stringOrEmpty());
    // The move must be written out, since _data is a member and not a local; it leaves the reader
    // empty.
    return std::move(_data);
}

}  // namespace

// Returns null on bad input, with the reason in _error, which is cleared first so that no earlier
// failure lingers. Whatever was built by then is freed along with the reader. Only ReadError is
// caught; other exceptions, such as a failed allocation, reach the caller.
std::unique_ptr<SkeletonData> SkeletonBinary::readSkeletonData(const uint8_t* bytes, size_t length) {
    _error.clear();
    try {
        Reader reader(_atlas, _scale, bytes, length);
        return reader.read();
    } catch (const ReadError& e) {
        _error = e.what();
        return nullptr;
    }
}

}  // namespace spine
