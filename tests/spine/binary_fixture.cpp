/*
 * Builds the fixture skeleton as a byte stream, with small writers for the basic number and text
 * forms and then one long run of calls in file order. The stream has no field names: a reader
 * knows what comes next only from position and from the counts and type bytes before it, so a
 * value added, dropped or moved shifts the meaning of what follows. Later parts refer to bones and
 * slots by 0-based index and to shared strings by 1-based number, where 0 stands for none.
 */
#include "tests/spine/binary_fixture.h"

#include <cstring>

namespace spine::testing {

// High byte first: 0x3F800000, the bits of 1.0f, goes out as 3F 80 00 00.
void BinaryWriter::int32(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        byte(uint8_t(v >> shift));
}

void BinaryWriter::int16(uint16_t v) {
    byte(uint8_t(v >> 8));
    byte(uint8_t(v));
}

void BinaryWriter::real(float v) {
    uint32_t bits;
    // Copies the bits as they are; a cast to uint32_t would convert the value and lose the
    // fraction.
    std::memcpy(&bits, &v, 4);
    int32(bits);
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
// Without optimizePositive the sign moves to bit 0 (7 becomes 14, -1 becomes 1), which keeps small
// negative numbers short.
void BinaryWriter::varint(int32_t value, bool optimizePositive) {
    uint32_t v = optimizePositive ? uint32_t(value) : uint32_t((value << 1) ^ (value >> 31));
    while (v >= 0x80) {
        byte(uint8_t(v | 0x80));
        v >>= 7;
    }
    byte(uint8_t(v));
}

void BinaryWriter::string(const char* text) {
    if (!text) {
        varint(0);
        return;
    }
    const size_t n = std::strlen(text);
    varint(int32_t(n + 1));
    for (size_t i = 0; i < n; ++i)
        byte(uint8_t(text[i]));
}

std::vector<uint8_t> fixtureBinary() {
    BinaryWriter w;
    // Shared texts, referred to by number (1-based).
    enum { kBody = 1, kArm, kClip, kR, kRed, kStep, kDefault };
    const char* strings[] = {"body", "arm", "clip", "r", "red", "step", "default"};
    w.string("fixture");
    w.string("3.8.99");
    for (float v : {0.0f, 0.0f, 100.0f, 100.0f})
        w.real(v);
    w.boolean(false);  // no editor-only data
    // Must equal the number of strings, whose order must follow the enum above.
    w.varint(7);
    for (const char* s : strings)
        w.string(s);

    // Bones: name, parent, rotation, x, y, scale x/y, shear x/y, length, mode, skin.
    struct Bone {
        const char* name;
        int parent;
        float x, y, length;
    };
    const Bone bones[] = {{"root", -1, 0, 0, 0}, {"body", 0, 0, 10, 0}, {"arm", 1, 20, 0, 30},
                          {"hand", 2, 30, 0, 20}, {"target", 0, 40, 40, 0}};
    w.varint(5);
    for (const Bone& b : bones) {
        w.string(b.name);
        // The root has no parent field at all, not even a placeholder.
        if (b.parent >= 0)
            w.varint(b.parent);
        for (float v : {0.0f, b.x, b.y, 1.0f, 1.0f, 0.0f, 0.0f, b.length})
            w.real(v);
        w.varint(0);
        w.boolean(false);
    }
    // Slots: name, bone, colour, dark colour (none), attachment, blend.
    w.varint(3);
    w.string("body"), w.varint(1), w.int32(0xFFFFFFFF), w.int32(0xFFFFFFFF), w.varint(kBody), w.varint(0);
    w.string("arm"), w.varint(2), w.int32(0xFF800080), w.int32(0xFFFFFFFF), w.varint(kArm), w.varint(1);
    w.string("clip"), w.varint(0), w.int32(0xFFFFFFFF), w.int32(0xFFFFFFFF), w.varint(kClip), w.varint(0);
    // IK "reach": arm and hand to target, mix 0.
    w.varint(1);
    w.string("reach"), w.varint(0), w.boolean(false), w.varint(2), w.varint(2), w.varint(3), w.varint(4);
    w.real(0), w.real(0), w.byte(1), w.boolean(false), w.boolean(false), w.boolean(false);
    w.varint(0);  // transform constraints
    w.varint(0);  // path constraints

    // The default skin: three slots with one attachment each.
    w.varint(3);
    w.varint(0), w.varint(1), w.varint(kBody), w.varint(0), w.byte(0), w.varint(0);  // region, path = name
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 20.0f, 20.0f})
        w.real(v);
    w.int32(0xFFFFFFFF);
    w.varint(1), w.varint(1), w.varint(kArm), w.varint(0), w.byte(2), w.varint(0), w.int32(0xFFFFFFFF);
    // The mesh's only vertex count: the eight UV numbers here and the four weighted vertices below
    // both rely on it.
    w.varint(4);
    for (float v : {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f})
        w.real(v);
    w.varint(6);
    for (uint16_t i : {0, 1, 2, 2, 3, 0})
        w.int16(i);
    w.boolean(true);  // weighted
    struct Weight {
        int bone;
        float x, y, w;
    };
    const std::vector<std::vector<Weight>> weights = {
        {{2, 0, 0, 1}}, {{2, 0, 0, 0.5f}, {3, 0, 0, 0.5f}}, {{3, 0, 0, 1}}, {{2, 0, 10, 1}}};
    // Each vertex writes its number of bones, then bone, x, y and weight for each. The second
    // vertex hangs half on bone 2 and half on bone 3; the weights of a vertex add up to 1.
    for (const auto& vertex : weights) {
        w.varint(int(vertex.size()));
        for (const Weight& weight : vertex) {
            w.varint(weight.bone);
            w.real(weight.x), w.real(weight.y), w.real(weight.w);
        }
    }
    w.varint(4);  // hull
    w.varint(2), w.varint(1), w.varint(kClip), w.varint(0), w.byte(6), w.varint(1), w.varint(3), w.boolean(false);
    for (float v : {0.0f, 0.0f, 50.0f, 0.0f, 0.0f, 50.0f})
        w.real(v);
    // Skin "red": a linked mesh on the arm slot.
    w.varint(1);
    w.varint(kRed), w.varint(0), w.varint(0), w.varint(0), w.varint(0);
    w.varint(1), w.varint(1), w.varint(1), w.varint(kArm), w.varint(0), w.byte(3), w.varint(kArm), w.int32(0xFF0000FF);
    w.varint(kDefault), w.varint(kArm), w.boolean(true);
    // Events.
    w.varint(1);
    w.varint(kStep), w.varint(7, false), w.real(0), w.string("stomp"), w.string(nullptr);

    // Animations, in the JSON file's order.
    w.varint(4);
    w.string("walk");
    w.varint(1), w.varint(1), w.varint(1), w.byte(1), w.varint(2);  // arm colour
    // No curve byte follows the last key of a timeline, as there is no next key to blend towards.
    w.real(0), w.int32(0xFFFFFFFF), w.byte(0), w.real(1), w.int32(0x00000000);
    w.varint(2);  // bone timelines
    w.varint(1), w.varint(1), w.byte(0), w.varint(2), w.real(0), w.real(0), w.byte(0), w.real(1), w.real(90);
    w.varint(2), w.varint(1), w.byte(1), w.varint(2), w.real(0), w.real(0), w.real(0), w.byte(0), w.real(1), w.real(10),
        w.real(20);
    w.varint(0), w.varint(0), w.varint(0), w.varint(0);  // ik, transform, path, deform
    w.varint(0);  // draw order
    // The final false says the key has no text of its own, so the event's "stomp" applies.
    w.varint(1), w.real(0.5f), w.varint(0), w.varint(7, false), w.real(0), w.boolean(false);  // events

    w.string("jump");
    w.varint(1), w.varint(0), w.varint(1), w.byte(0), w.varint(1), w.real(0.5f), w.varint(0);
    w.varint(1), w.varint(1), w.varint(1), w.byte(0), w.varint(2), w.real(0), w.real(-90), w.byte(0), w.real(2),
        w.real(-90);
    w.varint(0), w.varint(0), w.varint(0), w.varint(0);
    // Slot 0 moves one place later, giving the order arm, body, clip.
    w.varint(1), w.real(1), w.varint(1), w.varint(0), w.varint(1);  // draw order: body + 1
    w.varint(0);

    w.string("curved");
    w.varint(0);
    w.varint(1), w.varint(2), w.varint(1), w.byte(0), w.varint(3);
    // Curve type 2 brings four control numbers with it; type 1 on the next key is a bare byte and
    // holds 100 until second 2.
    w.real(0), w.real(0), w.byte(2), w.real(0.25f), w.real(0.1f), w.real(0.25f), w.real(1);
    w.real(1), w.real(100), w.byte(1);
    w.real(2), w.real(0);
    w.varint(0), w.varint(0), w.varint(0), w.varint(0), w.varint(0), w.varint(0);

    w.string("bend");
    w.varint(0), w.varint(0), w.varint(0), w.varint(0), w.varint(0);
    w.varint(1), w.varint(0), w.varint(1), w.varint(1), w.varint(1), w.varint(kArm), w.varint(2);
    w.real(0), w.varint(0), w.byte(0);
    // Two offsets from position 2 on; the key at 0 wrote a count of 0 and so has neither start nor
    // values.
    w.real(1), w.varint(2), w.varint(2), w.real(5), w.real(5);
    w.varint(0), w.varint(0);
    return w.bytes;
}

}  // namespace spine::testing
