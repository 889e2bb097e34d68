/*
 * Turns the JSON form of a skeleton into a SkeletonData. SkeletonJson::readSkeletonData parses the
 * text and gives the root value to a Reader, which fills _data section by section. Sections refer
 * to one another by name, and a name is looked up in the lists read so far, so the order of calls
 * in Reader::read matters: bones, slots, constraints, skins, linked meshes, events, animations.
 * Distances are multiplied by the reader's scale on the way in. Bad input throws ReadError
 * wherever it is found, and readSkeletonData turns that into an error text and a null result.
 */
#include "spine/skeleton_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "spine/json_document.h"
#include "spine/reader_steps.h"

namespace spine {
namespace {

using Value = rapidjson::Value;

// Throwing lets a reader stop at any depth without passing an error code up. Being noreturn, it
// may stand as the last statement of a function that returns a value, as in getInt and named.
[[noreturn]] void fail(const std::string& what) { throw ReadError(what); }

// Gives null both for an absent member and for a value that is no object at all. So a 5 in the
// list of bones reads as having no members, and requireString then reports the missing name. The
// pointer leads into the parsed document and is good only while that lives.
const Value* member(const Value& object, const char* name) {
    if (!object.IsObject())
        return nullptr;
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

// The fallback stands only for an absent member. One that is there must be a number, so null or a
// text fails.
float getFloat(const Value& object, const char* name, float fallback) {
    const Value* v = member(object, name);
    if (!v)
        return fallback;
    if (!v->IsNumber())
        fail(std::string("'") + name + "' is not a number");
    const double d = v->GetDouble();
    // The double is tested before the cast, as one beyond float's range has no defined float
    // value. The limit lies a little below the largest float, about 3.4e38, so 1e39 is refused
    // here.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38)
        fail(std::string("'") + name + "' is out of range");
    return float(d);
}

int getInt(const Value& object, const char* name, int fallback) {
    const Value* v = member(object, name);
    if (!v)
        return fallback;
    if (v->IsInt())
        return v->GetInt();
    // Takes whole numbers written in another form, such as 3.0 or 1e3, which RapidJSON does not
    // hold as an int. The bound keeps the double inside int's range, which ends near 2.147e9, so
    // the cast is defined.
    if (v->IsNumber() && std::fabs(v->GetDouble()) < 2.0e9)
        return int(v->GetDouble());
    fail(std::string("'") + name + "' is not a whole number");
}

bool getBool(const Value& object, const char* name, bool fallback) {
    const Value* v = member(object, name);
    if (!v)
        return fallback;
    if (!v->IsBool())
        fail(std::string("'") + name + "' is not true or false");
    return v->GetBool();
}

// The text, or `fallback` when absent or null.
std::string getString(const Value& object, const char* name, const std::string& fallback = std::string()) {
    const Value* v = member(object, name);
    if (!v || v->IsNull())
        return fallback;
    if (!v->IsString())
        fail(std::string("'") + name + "' is not a text");
    // The length is passed along so that a text with a zero character inside is kept whole.
    return std::string(v->GetString(), v->GetStringLength());
}

// For members that have no default, such as names and targets. An absent member, null and a value
// of another type fail alike, with `what` saying whose member it was; an empty text passes.
std::string requireString(const Value& object, const char* name, const char* what) {
    const Value* v = member(object, name);
    if (!v || !v->IsString())
        fail(std::string(what) + " without '" + name + "'");
    return std::string(v->GetString(), v->GetStringLength());
}

// An absent, null or empty text gives the fallback, while a text that parseHexColor refuses fails.
// The dark colours of slots and keys are read with withAlpha false.
Color getColor(const Value& object, const char* name, Color fallback, bool withAlpha = true) {
    const std::string text = getString(object, name);
    if (text.empty())
        return fallback;
    Color color = fallback;
    if (!parseHexColor(text, color, withAlpha))
        fail(std::string("'") + name + "' is no colour: " + text);
    return color;
}

const Value& requireArray(const Value& object, const char* name, const char* what) {
    const Value* v = member(object, name);
    if (!v || !v->IsArray())
        fail(std::string(what) + " without the list '" + name + "'");
    return *v;
}

// Each value gets the same range check as in getFloat, then the scale: with 0.5 the list [10, -4]
// becomes 5 and -2. Callers pass 1 where a list holds no distances or mixes them with other
// values.
std::vector<float> floatList(const Value& list, float scale, const char* what) {
    std::vector<float> out;
    out.reserve(list.Size());
    for (const Value& v : list.GetArray()) {
        if (!v.IsNumber() || !std::isfinite(v.GetDouble()) || std::fabs(v.GetDouble()) > 3.0e38)
            fail(std::string(what) + " holds a value that is no number");
        out.push_back(float(v.GetDouble()) * scale);
    }
    return out;
}

// Frames of a timeline: a non-empty list of objects.
const Value& keyList(const Value& value, const std::string& what) {
    // With the empty list refused here, a timeline made from the result has at least one frame,
    // and the loops over it may take each key for an object.
    if (!value.IsArray() || value.Empty())
        fail("timeline " + what + " has no keys");
    for (const Value& key : value.GetArray())
        if (!key.IsObject())
            fail("timeline " + what + " holds a key that is no object");
    return value;
}

// A linear scan that gives the place of the first item with this name, or -1. That place serves as
// the item's index in timelines and in _data's lists, so callers test for -1 before they cast it
// to size_t.
template <class Map>
auto findIndex(const Map& list, const std::string& name) -> int {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->name == name)
            return int(i);
    return -1;
}

template <class Mode>
using ModeNames = std::pair<const char*, Mode>;

// These tables hold the only spellings that `named` accepts, upper and lower case told apart:
// "chainScale" is known, "chainscale" fails.
constexpr ModeNames<PositionMode> kPositionModes[] = {{"fixed", PositionMode::Fixed}, {"percent", PositionMode::Percent}};
constexpr ModeNames<SpacingMode> kSpacingModes[] = {
    {"length", SpacingMode::Length}, {"fixed", SpacingMode::Fixed}, {"percent", SpacingMode::Percent}};
constexpr ModeNames<RotateMode> kRotateModes[] = {
    {"tangent", RotateMode::Tangent}, {"chain", RotateMode::Chain}, {"chainScale", RotateMode::ChainScale}};

// The mode the text under `name` names, `fallback` when absent.
template <class Mode, size_t N>
Mode named(const Value& map, const char* name, const ModeNames<Mode> (&modes)[N], Mode fallback,
           const std::string& what) {
    const std::string text = getString(map, name);
    if (text.empty())
        return fallback;
    for (const auto& mode : modes)
        if (text == mode.first)
            return mode.second;
    fail(what + ": unknown " + name + " '" + text + "'");
}

// The names under `name` looked up in one of the data's lists.
template <class T>
std::vector<T*> namedList(const Value& owner, const char* name, const std::vector<std::unique_ptr<T>>& list,
                          const std::string& what) {
    // The pointers are borrowed. The objects belong to `list`, and their addresses hold when it
    // grows, since it stores unique_ptrs.
    std::vector<T*> found;
    const Value* names = member(owner, name);
    if (!names)
        return found;
    if (!names->IsArray())
        fail(what + ": '" + name + "' is no list");
    for (const Value& entry : names->GetArray()) {
        // An entry that is no text gets -1 without a lookup and so fails in the same way as an
        // unknown name.
        const int index = entry.IsString() ? findIndex(list, entry.GetString()) : -1;
        if (index < 0)
            fail(what + ": '" + name + "' names no such constraint");
        found.push_back(list[size_t(index)].get());
    }
    return found;
}

// The timelines of one animation as they are read, and its duration so far.
struct AnimationParts {
    std::string name;
    std::vector<std::unique_ptr<Timeline>> timelines;
    float duration = 0;

    // Each timeline takes its key times from here, which is what makes `duration` the latest time
    // in the animation: keys at 0, 0.5 and 1.25 leave it at 1.25. A key without a time stands at
    // 0. A timeline that read "time" by itself would be left out of the duration.
    float keyTime(const Value& key, const std::string& what) {
        const float time = getFloat(key, "time", 0);
        if (time < 0)
            fail("animation " + name + ", " + what + ": negative key time");
        duration = std::max(duration, time);
        return time;
    }
    // The members of `map` (an object) with their names.
    const Value& object(const Value& map, const std::string& what) const {
        if (!map.IsObject())
            fail("animation " + name + ": " + what + " is no object");
        return map;
    }
};

// Builds one SkeletonData from one document. The reader owns _data while it fills and hands it out
// at the end of read, so make a new Reader for each document. If a step throws, the half-filled
// data is freed with the reader.
class Reader {
public:
    Reader(const Atlas* atlas, float scale) : _atlas(atlas), _scale(scale) {}

    std::unique_ptr<SkeletonData> read(const Value& root);

private:
    void readBones(const Value& list);
    void readSlots(const Value& list);
    void readIk(const Value& list);
    void readTransforms(const Value& list);
    void readPaths(const Value& list);
    void readSkins(const Value& skins);
    // `named`: an entry of the skin list, which holds its name, the bones and
    // constraints it requires and its attachments; else the older form,
    // slots straight under the skin's name.
    void readSkin(const std::string& name, const Value& skinMap, bool named);
    std::unique_ptr<Attachment> readAttachment(const Value& map, int slotIndex, const std::string& key);
    void readVertices(const Value& map, VertexAttachment& attachment, size_t verticesLength);
    AtlasRegion* regionFor(const std::string& path);
    void readEvents(const Value& events);
    void readAnimation(const std::string& name, const Value& map);
    void readSlotTimelines(AnimationParts& parts, const Value& slots);
    void readBoneTimelines(AnimationParts& parts, const Value& bones);
    void readIkTimelines(AnimationParts& parts, const Value& ik);
    void readTransformTimelines(AnimationParts& parts, const Value& transforms);
    void readPathTimelines(AnimationParts& parts, const Value& paths);
    void readDeformTimelines(AnimationParts& parts, const Value& deforms);
    void readDeformTimeline(AnimationParts& parts, const Value& keys, int slot, VertexAttachment& attachment,
                            const std::string& what);
    void readDrawOrderTimeline(AnimationParts& parts, const Value& keys);
    void readEventTimeline(AnimationParts& parts, const Value& keys);
    // Each key's values (from `valuesOf`), its time and its curve.
    template <class T, class ValuesOf>
    void readKeys(AnimationParts& parts, const Value& keys, const std::string& what, T& timeline, ValuesOf valuesOf);
    void readCurve(const Value& key, CurveTimeline& timeline, size_t frame);
    // The reader's scale where the mode makes the value a distance.
    float positionScale(const PathConstraintData& pc) const {
        // With a scale of 0.5, a Fixed position of 100 becomes 50, while a Percent position of
        // 0.25 stays 0.25.
        return pc.positionMode == PositionMode::Fixed ? _scale : 1.0f;
    }
    float spacingScale(const PathConstraintData& pc) const {
        // Length and Fixed spacing are both distances and take the scale; only Percent is a share.
        // That is why the test names the unscaled mode here and the scaled one in positionScale.
        return pc.spacingMode == SpacingMode::Percent ? 1.0f : _scale;
    }
    std::vector<BoneData*> boneList(const Value& owner, const std::string& what);
    int boneIndex(const std::string& name, const std::string& what) const;
    int slotIndex(const std::string& name, const std::string& what) const;

    const Atlas* _atlas;
    float _scale;
    std::unique_ptr<SkeletonData> _data;
    // Linked meshes noted with their slot and their parent's name and skin until all skins are
    // read. The mesh pointers are borrowed, as the attachments themselves go to the skins.
    std::vector<LinkedMesh> _linked;
};

// Turns an unknown name into an error that says through `what` who used it, so callers can index
// _data->bones with the result without a check of their own.
int Reader::boneIndex(const std::string& name, const std::string& what) const {
    const int index = findIndex(_data->bones, name);
    if (index < 0)
        fail(what + ": no bone '" + name + "'");
    return index;
}

int Reader::slotIndex(const std::string& name, const std::string& what) const {
    const int index = findIndex(_data->slots, name);
    if (index < 0)
        fail(what + ": no slot '" + name + "'");
    return index;
}

// The sections are taken in this fixed order, whatever their order in the document. An absent
// section leaves its list empty, so a later section that names something from it fails in the
// lookup.
std::unique_ptr<SkeletonData> Reader::read(const Value& root) {
    if (!root.IsObject())
        fail("the file is no JSON object");
    _data = std::make_unique<SkeletonData>();
    // The bounds are stored as the file gives them, without the scale. If this member is absent,
    // they stay 0 and the texts stay empty.
    if (const Value* skeleton = member(root, "skeleton")) {
        _data->hash = getString(*skeleton, "hash");
        _data->version = getString(*skeleton, "spine");
        _data->x = getFloat(*skeleton, "x", 0);
        _data->y = getFloat(*skeleton, "y", 0);
        _data->width = getFloat(*skeleton, "width", 0);
        _data->height = getFloat(*skeleton, "height", 0);
    }
    if (const Value* bones = member(root, "bones"))
        readBones(*bones);
    if (const Value* slots = member(root, "slots"))
        readSlots(*slots);
    if (const Value* ik = member(root, "ik"))
        readIk(*ik);
    if (const Value* transforms = member(root, "transform"))
        readTransforms(*transforms);
    if (const Value* paths = member(root, "path"))
        readPaths(*paths);
    if (const Value* skins = member(root, "skins"))
        readSkins(*skins);
    // The join waits until all skins are in, as a parent may stand in a skin further down the file
    // than the mesh linked to it. It comes before the animations because readDeformTimeline takes
    // the size of its frames from the attachment's vertices.
    for (const LinkedMesh& linked : _linked)
        joinLinkedMesh(*_data, linked);
    // Events come before the animations, whose event keys look up their kind by name and copy its
    // defaults.
    if (const Value* events = member(root, "events"))
        readEvents(*events);
    if (const Value* animations = member(root, "animations")) {
        if (!animations->IsObject())
            fail("'animations' is no object");
        for (const auto& entry : animations->GetObject())
            readAnimation(std::string(entry.name.GetString(), entry.name.GetStringLength()), entry.value);
    }
    // _data is a member and not a local, so it is not moved by itself on return, and a unique_ptr
    // cannot be copied. The reader is left empty.
    return std::move(_data);
}

void Reader::readBones(const Value& list) {
    if (!list.IsArray())
        fail("'bones' is no list");
    for (const Value& map : list.GetArray()) {
        auto bone = std::make_unique<BoneData>();
        bone->name = requireString(map, "name", "a bone");
        // The rest of the file refers to bones by name, and findIndex would give the first of two
        // equal ones, so the second could never be reached.
        if (findIndex(_data->bones, bone->name) >= 0)
            fail("bone '" + bone->name + "' twice");
        // The bone is not in the list yet, so one that names itself or a later bone fails. This
        // rules out cycles and lets code walk the list from front to back with each parent met
        // before its children. A bone without a parent keeps a null pointer.
        const std::string parent = getString(map, "parent");
        if (!parent.empty()) {
            // Parents come before their children.
            const int index = findIndex(_data->bones, parent);
            if (index < 0)
                fail("bone '" + bone->name + "': parent '" + parent + "' not before it");
            bone->parent = _data->bones[size_t(index)].get();
        }
        // Taken before the push, so that the index equals the bone's place in _data->bones.
        // Weighted vertices and timelines refer to bones by that place.
        bone->index = int(_data->bones.size());
        // Length and position are distances and take the scale; angles, shears and scale factors
        // do not.
        bone->length = getFloat(map, "length", 0) * _scale;
        bone->x = getFloat(map, "x", 0) * _scale;
        bone->y = getFloat(map, "y", 0) * _scale;
        bone->rotation = getFloat(map, "rotation", 0);
        bone->scaleX = getFloat(map, "scaleX", 1);
        bone->scaleY = getFloat(map, "scaleY", 1);
        bone->shearX = getFloat(map, "shearX", 0);
        bone->shearY = getFloat(map, "shearY", 0);
        const std::string mode = getString(map, "transform", "normal");
        static constexpr std::pair<const char*, TransformMode> kModes[] = {
            {"normal", TransformMode::Normal},
            {"onlyTranslation", TransformMode::OnlyTranslation},
            {"noRotationOrReflection", TransformMode::NoRotationOrReflection},
            {"noScale", TransformMode::NoScale},
            {"noScaleOrReflection", TransformMode::NoScaleOrReflection},
        };
        const auto found = std::find_if(std::begin(kModes), std::end(kModes),
                                        [&](const auto& m) { return mode == m.first; });
        if (found == std::end(kModes))
            fail("bone '" + bone->name + "': unknown transform '" + mode + "'");
        bone->transformMode = found->second;
        bone->skinRequired = getBool(map, "skin", false);
        _data->bones.push_back(std::move(bone));
    }
}

void Reader::readSlots(const Value& list) {
    if (!list.IsArray())
        fail("'slots' is no list");
    for (const Value& map : list.GetArray()) {
        auto slot = std::make_unique<SlotData>();
        slot->name = requireString(map, "name", "a slot");
        if (findIndex(_data->slots, slot->name) >= 0)
            fail("slot '" + slot->name + "' twice");
        slot->index = int(_data->slots.size());
        // requireString fails if the slot names no bone and boneIndex fails if that bone is
        // unknown, so boneData is not null in a slot that has been read.
        slot->boneData = _data->bones[size_t(boneIndex(requireString(map, "bone", "a slot"), "slot " + slot->name))].get();
        slot->color = getColor(map, "color", Color());
        // The member being there is what turns the dark colour on. A null or empty value still
        // sets hasDarkColor, with black as the colour.
        if (member(map, "dark")) {
            slot->darkColor = getColor(map, "dark", Color(0, 0, 0, 1), false);
            slot->hasDarkColor = true;
        }
        // Only the name is kept and nothing checks it here, as the skins that hold the attachments
        // are read later.
        slot->attachmentName = getString(map, "attachment");
        const std::string blend = getString(map, "blend", "normal");
        if (blend == "normal")
            slot->blendMode = BlendMode::Normal;
        else if (blend == "additive")
            slot->blendMode = BlendMode::Additive;
        else if (blend == "multiply")
            slot->blendMode = BlendMode::Multiply;
        else if (blend == "screen")
            slot->blendMode = BlendMode::Screen;
        else
            fail("slot '" + slot->name + "': unknown blend '" + blend + "'");
        _data->slots.push_back(std::move(slot));
    }
}

// An absent list gives an empty result, which skins, transform constraints and path constraints
// accept and readIk refuses. The order of the names is kept, and readIk relies on it. The bones
// stay owned by _data.
std::vector<BoneData*> Reader::boneList(const Value& owner, const std::string& what) {
    std::vector<BoneData*> bones;
    const Value* list = member(owner, "bones");
    if (!list)
        return bones;
    if (!list->IsArray())
        fail(what + ": 'bones' is no list");
    for (const Value& name : list->GetArray()) {
        if (!name.IsString())
            fail(what + ": a bone name is no text");
        bones.push_back(_data->bones[size_t(boneIndex(name.GetString(), what))].get());
    }
    return bones;
}

void Reader::readIk(const Value& list) {
    if (!list.IsArray())
        fail("'ik' is no list");
    for (const Value& map : list.GetArray()) {
        auto ik = std::make_unique<IkConstraintData>();
        ik->name = requireString(map, "name", "an IK constraint");
        const std::string what = "IK constraint " + ik->name;
        ik->order = getInt(map, "order", 0);
        ik->skinRequired = getBool(map, "skin", false);
        ik->bones = boneList(map, what);
        // The count is tested first, so that the next check can look at the second bone. Two bones
        // must be a direct parent and its child, in that order: for "upper" then "lower", the
        // parent of "lower" has to be "upper". A pair with another bone between them is refused.
        if (ik->bones.empty() || ik->bones.size() > 2)
            fail(what + ": needs one or two bones");
        if (ik->bones.size() == 2 && ik->bones[1]->parent != ik->bones[0])
            fail(what + ": the second bone is no child of the first");
        ik->target = _data->bones[size_t(boneIndex(requireString(map, "target", what.c_str()), what))].get();
        ik->mix = getFloat(map, "mix", 1);
        ik->softness = getFloat(map, "softness", 0) * _scale;
        // The flag becomes a sign: true or absent gives 1, false gives -1. The keys in
        // readIkTimelines use the same two values as floats.
        ik->bendDirection = getBool(map, "bendPositive", true) ? 1 : -1;
        ik->compress = getBool(map, "compress", false);
        ik->stretch = getBool(map, "stretch", false);
        ik->uniform = getBool(map, "uniform", false);
        _data->ikConstraints.push_back(std::move(ik));
    }
}

void Reader::readTransforms(const Value& list) {
    if (!list.IsArray())
        fail("'transform' is no list");
    for (const Value& map : list.GetArray()) {
        auto tc = std::make_unique<TransformConstraintData>();
        tc->name = requireString(map, "name", "a transform constraint");
        const std::string what = "transform constraint " + tc->name;
        tc->order = getInt(map, "order", 0);
        tc->skinRequired = getBool(map, "skin", false);
        tc->bones = boneList(map, what);
        tc->target = _data->bones[size_t(boneIndex(requireString(map, "target", what.c_str()), what))].get();
        tc->local = getBool(map, "local", false);
        tc->relative = getBool(map, "relative", false);
        tc->offsetRotation = getFloat(map, "rotation", 0);
        // Only the x and y offsets are distances. The scale offsets default to 0 and not to 1 as
        // on a bone, since they are offsets and not factors.
        tc->offsetX = getFloat(map, "x", 0) * _scale;
        tc->offsetY = getFloat(map, "y", 0) * _scale;
        tc->offsetScaleX = getFloat(map, "scaleX", 0);
        tc->offsetScaleY = getFloat(map, "scaleY", 0);
        tc->offsetShearY = getFloat(map, "shearY", 0);
        tc->rotateMix = getFloat(map, "rotateMix", 1);
        tc->translateMix = getFloat(map, "translateMix", 1);
        tc->scaleMix = getFloat(map, "scaleMix", 1);
        tc->shearMix = getFloat(map, "shearMix", 1);
        _data->transformConstraints.push_back(std::move(tc));
    }
}

void Reader::readPaths(const Value& list) {
    if (!list.IsArray())
        fail("'path' is no list");
    for (const Value& map : list.GetArray()) {
        auto pc = std::make_unique<PathConstraintData>();
        pc->name = requireString(map, "name", "a path constraint");
        const std::string what = "path constraint " + pc->name;
        pc->order = getInt(map, "order", 0);
        pc->skinRequired = getBool(map, "skin", false);
        pc->bones = boneList(map, what);
        // The target is a slot here, where IK and transform constraints have a bone, so the slots
        // must be read before this section.
        pc->target = _data->slots[size_t(slotIndex(requireString(map, "target", what.c_str()), what))].get();
        // The modes have to be set before position and spacing, because positionScale and
        // spacingScale read them from `pc`. In the other order a Fixed position would be taken for
        // Percent, the struct's default, and left unscaled.
        pc->positionMode = named(map, "positionMode", kPositionModes, PositionMode::Percent, what);
        pc->spacingMode = named(map, "spacingMode", kSpacingModes, SpacingMode::Length, what);
        pc->rotateMode = named(map, "rotateMode", kRotateModes, RotateMode::Tangent, what);
        pc->offsetRotation = getFloat(map, "rotation", 0);
        pc->position = getFloat(map, "position", 0) * positionScale(*pc);
        pc->spacing = getFloat(map, "spacing", 0) * spacingScale(*pc);
        pc->rotateMix = getFloat(map, "rotateMix", 1);
        pc->translateMix = getFloat(map, "translateMix", 1);
        _data->pathConstraints.push_back(std::move(pc));
    }
}

void Reader::readSkins(const Value& skins) {
    if (skins.IsArray()) {
        for (const Value& skin : skins.GetArray())
            readSkin(requireString(skin, "name", "a skin"), skin, true);
        return;
    }
    // The older form: skin name to its slots.
    if (!skins.IsObject())
        fail("'skins' is no list");
    for (const auto& entry : skins.GetObject())
        readSkin(entry.name.GetString(), entry.value, false);
}

void Reader::readSkin(const std::string& name, const Value& skinMap, bool named) {
    if (_data->findSkin(name))
        fail("skin '" + name + "' twice");
    // The skin enters the list before it is filled. The reference stays good if the list grows,
    // since the Skin sits on the heap and the list holds only a pointer to it.
    _data->skins.push_back(std::make_unique<Skin>(name));
    Skin& skin = *_data->skins.back();
    // defaultSkin is a borrowed pointer to the skin with exactly this name, and stays null when
    // the file has none.
    if (name == "default")
        _data->defaultSkin = &skin;
    const Value* attachments = &skinMap;
    bool slotsBeside = false;  // slots beside the name and lists
    if (named) {
        // These lists point into _data, so the bones and the three kinds of constraint must be
        // read before any skin. The error text of namedList says "constraint" for that reason:
        // bones go through boneList.
        skin.bones = boneList(skinMap, "skin " + name);
        skin.ikConstraints = namedList(skinMap, "ik", _data->ikConstraints, "skin " + name);
        skin.transformConstraints = namedList(skinMap, "transform", _data->transformConstraints, "skin " + name);
        skin.pathConstraints = namedList(skinMap, "path", _data->pathConstraints, "skin " + name);
        attachments = member(skinMap, "attachments");
        // With neither "attachments" nor "slots" in the entry, the slots may sit straight in it,
        // beside its name and lists. slotsBeside then makes the loop pass over those five members,
        // which it would otherwise take for slots and fail on.
        if (!attachments && !member(skinMap, "slots")) {
            attachments = &skinMap;
            slotsBeside = true;
        }
    }
    if (!attachments || !attachments->IsObject())
        return;
    for (const auto& slotEntry : attachments->GetObject()) {
        const std::string slotName = slotEntry.name.GetString();
        if (slotsBeside && (slotName == "name" || slotName == "bones" || slotName == "ik" || slotName == "transform" ||
                            slotName == "path"))
            continue;
        const int slot = slotIndex(slotName, "skin " + name);
        if (!slotEntry.value.IsObject())
            fail("skin " + name + ": slot " + slotName + " is no object");
        for (const auto& entry : slotEntry.value.GetObject()) {
            // The skin files the attachment under this key, and deform timelines look it up by the
            // same key. The attachment's own name may differ from it.
            const std::string key(entry.name.GetString(), entry.name.GetStringLength());
            std::unique_ptr<Attachment> attachment = readAttachment(entry.value, slot, key);
            skin.setAttachment(slot, key, std::move(attachment));
        }
    }
}

AtlasRegion* Reader::regionFor(const std::string& path) { return regionOf(_atlas, path); }

// Fills the vertices of a mesh, bounding box, path or clipping attachment. verticesLength counts
// floats, two for each vertex, so 4 vertices give 8. A list of exactly that size holds plain x, y
// pairs; a list of another size is read as weighted.
void Reader::readVertices(const Value& map, VertexAttachment& attachment, size_t verticesLength) {
    const std::string what = "attachment " + attachment.getName();
    // Read with a scale of 1, because a weighted list mixes counts, bone indices and weights with
    // the distances. Scaling it whole would spoil the counts; only x and y are scaled below.
    const std::vector<float> values = floatList(requireArray(map, "vertices", what.c_str()), 1, what.c_str());
    attachment.worldVerticesLength = verticesLength;
    attachment.id = nextVertexAttachmentId();
    if (values.size() == verticesLength) {
        attachment.vertices = values;
        for (float& v : attachment.vertices)
            v *= _scale;
        return;
    }
    // Weighted: per vertex a bone count, then bone, x, y, weight for each.
    const size_t vertexCount = verticesLength / 2;
    // For example, with a scale of 0.5 one vertex on two bones, given as 2, 0, 10, 5, 0.75, 3, -4,
    // 2, 0.25, leaves 2, 0, 3 in `bones` and 5, 2.5, 0.75, -2, 1, 0.25 in `vertices`. So `bones`
    // keeps the counts and indices, and `vertices` has three floats for each weight.
    size_t at = 0;
    for (size_t vertex = 0; vertex < vertexCount; ++vertex) {
        if (at >= values.size())
            fail(what + ": fewer weighted vertices than its count");
        const float countValue = values[at++];
        // Counts and indices arrive as floats, so they must be found whole and in range before the
        // cast. The bound also holds count * 4 to four times the number of bones, which keeps the
        // sum below from wrapping. A count of 0 passes.
        if (countValue < 0 || countValue > float(_data->bones.size()) || countValue != std::floor(countValue))
            fail(what + ": a vertex with a bad bone count");
        const size_t count = size_t(countValue);
        // Tested before the inner loop, which then reads four values for each bone without looking
        // at the end again. A count of 2 with `at` at 1 needs places 1 to 8, so the list must hold
        // at least 9 values.
        if (at + count * 4 > values.size())
            fail(what + ": a weighted vertex runs past the list");
        attachment.bones.push_back(int(count));
        for (size_t b = 0; b < count; ++b, at += 4) {
            const float bone = values[at];
            if (bone < 0 || bone >= float(_data->bones.size()) || bone != std::floor(bone))
                fail(what + ": a weight names a bone out of range");
            attachment.bones.push_back(int(bone));
            attachment.vertices.push_back(values[at + 1] * _scale);
            attachment.vertices.push_back(values[at + 2] * _scale);
            attachment.vertices.push_back(values[at + 3]);
        }
    }
    // Too few values are caught inside the loop, and too many here. The one vertex on two bones
    // ends with `at` at 9, which has to be the size of the list.
    if (at != values.size())
        fail(what + ": more weighted vertices than its count");
}

std::unique_ptr<Attachment> Reader::readAttachment(const Value& map, int slot, const std::string& key) {
    if (!map.IsObject())
        fail("attachment " + key + " is no object");
    // The name falls back to the key in the skin, and for regions and meshes the path falls back
    // to the name. Key "a" with the name "b" and no path asks for the region "b", while the skin
    // still files the attachment under "a".
    const std::string name = getString(map, "name", key);
    const std::string type = getString(map, "type", "region");
    const std::string what = "attachment " + name;
    if (type == "region") {
        auto region = std::make_unique<RegionAttachment>(name);
        region->path = getString(map, "path", name);
        region->x = getFloat(map, "x", 0) * _scale;
        region->y = getFloat(map, "y", 0) * _scale;
        region->scaleX = getFloat(map, "scaleX", 1);
        region->scaleY = getFloat(map, "scaleY", 1);
        region->rotation = getFloat(map, "rotation", 0);
        // The default of 32 is in the file's units and is scaled as well, so at a scale of 0.5 an
        // absent width gives 16.
        region->width = getFloat(map, "width", 32) * _scale;
        region->height = getFloat(map, "height", 32) * _scale;
        region->getColor() = getColor(map, "color", Color());
        placeOnRegion(*region, regionFor(region->path));
        region->updateOffset();
        return region;
    }
    if (type == "mesh" || type == "linkedmesh") {
        auto mesh = std::make_unique<MeshAttachment>(name);
        mesh->path = getString(map, "path", name);
        mesh->region = regionFor(mesh->path);
        mesh->getColor() = getColor(map, "color", Color());
        mesh->width = getFloat(map, "width", 0) * _scale;
        mesh->height = getFloat(map, "height", 0) * _scale;
        if (type == "linkedmesh") {
            // A linked mesh is noted and returned before uvs, vertices and triangles are asked
            // for, as it need not have them; read joins it to its parent later. Returning the mesh
            // moves the unique_ptr and not the object, so the noted pointer still leads to it.
            _linked.push_back({mesh.get(), getString(map, "skin"), slot, requireString(map, "parent", what.c_str()),
                               getBool(map, "deform", true)});
            return mesh;
        }
        const std::vector<float> uvs = floatList(requireArray(map, "uvs", what.c_str()), 1, what.c_str());
        // There are two floats to a vertex. The limit is 65536 vertices because triangles are
        // stored as uint16_t, whose highest value is 65535.
        if (uvs.size() % 2 != 0 || uvs.size() / 2 > 65536)
            fail(what + ": bad UV count");
        const size_t vertexCount = uvs.size() / 2;
        // uvs.size() doubles as the number of position floats, since each vertex has one u, v and
        // one x, y.
        readVertices(map, *mesh, uvs.size());
        const Value& triangles = requireArray(map, "triangles", what.c_str());
        if (triangles.Size() % 3 != 0)
            fail(what + ": the triangle list is not whole triangles");
        for (const Value& t : triangles.GetArray()) {
            // Checking against vertexCount also makes the cast below lossless, as an index under
            // 65536 fits uint16_t.
            if (!t.IsInt() || t.GetInt() < 0 || size_t(t.GetInt()) >= vertexCount)
                fail(what + ": a triangle names a vertex out of range");
            mesh->triangles.push_back(uint16_t(t.GetInt()));
        }
        mesh->regionUVs = uvs;
        mesh->updateUVs();
        const int hull = getInt(map, "hull", 0);
        if (hull < 0 || size_t(hull) > vertexCount)
            fail(what + ": bad hull length");
        // The file counts hull vertices, while hullLength counts floats: a hull of 4 is stored as
        // 8.
        mesh->hullLength = hull * 2;
        if (const Value* edges = member(map, "edges")) {
            if (!edges->IsArray())
                fail(what + ": 'edges' is no list");
            // An entry that is no whole number from 0 to 65535 is passed over and does not fail
            // the file, unlike a bad triangle index.
            for (const Value& e : edges->GetArray())
                if (e.IsInt() && e.GetInt() >= 0 && e.GetInt() < 65536)
                    mesh->edges.push_back(uint16_t(e.GetInt()));
        }
        return mesh;
    }
    // For the types that state their vertex count, where a mesh takes it from its uvs. Absent
    // means 0. Callers double the result, as readVertices wants floats: a count of 4 asks for 8.
    auto vertexCountOf = [&]() -> size_t {
        const int count = getInt(map, "vertexCount", 0);
        if (count < 0 || count > 65536)
            fail(what + ": bad vertex count");
        return size_t(count);
    };
    if (type == "boundingbox") {
        auto box = std::make_unique<BoundingBoxAttachment>(name);
        readVertices(map, *box, vertexCountOf() * 2);
        box->color = getColor(map, "color", Color());
        return box;
    }
    if (type == "path") {
        auto path = std::make_unique<PathAttachment>(name);
        path->closed = getBool(map, "closed", false);
        path->constantSpeed = getBool(map, "constantSpeed", true);
        const size_t count = vertexCountOf();
        readVertices(map, *path, count * 2);
        // The lengths are optional and are distances, so floatList gives them the scale.
        if (const Value* lengths = member(map, "lengths"))
            if (lengths->IsArray())
                path->lengths = floatList(*lengths, _scale, what.c_str());
        path->color = getColor(map, "color", Color());
        return path;
    }
    if (type == "point") {
        auto point = std::make_unique<PointAttachment>(name);
        point->x = getFloat(map, "x", 0) * _scale;
        point->y = getFloat(map, "y", 0) * _scale;
        point->rotation = getFloat(map, "rotation", 0);
        point->color = getColor(map, "color", Color());
        return point;
    }
    if (type == "clipping") {
        auto clip = std::make_unique<ClippingAttachment>(name);
        // The end slot can be turned into an index at once, because slots are read before skins.
        // Without an "end", endSlot keeps its default.
        const std::string end = getString(map, "end");
        if (!end.empty())
            clip->endSlot = slotIndex(end, what);
        readVertices(map, *clip, vertexCountOf() * 2);
        clip->color = getColor(map, "color", Color());
        return clip;
    }
    fail(what + ": unknown type '" + type + "'");
}

// Each member is one kind of event, with the member's name as the event's name. The values are
// defaults: readEventTimeline falls back to them for what a key leaves out.
void Reader::readEvents(const Value& events) {
    if (!events.IsObject())
        fail("'events' is no object");
    for (const auto& entry : events.GetObject()) {
        auto event = std::make_unique<EventData>();
        event->name = entry.name.GetString();
        event->intValue = getInt(entry.value, "int", 0);
        event->floatValue = getFloat(entry.value, "float", 0);
        event->stringValue = getString(entry.value, "string");
        event->audioPath = getString(entry.value, "audio");
        // Volume and balance are read only for an event with audio. Without it the struct's 1 and
        // 0 stand, even if the file gives other values.
        if (!event->audioPath.empty()) {
            event->volume = getFloat(entry.value, "volume", 1);
            event->balance = getFloat(entry.value, "balance", 0);
        }
        _data->events.push_back(std::move(event));
    }
}

// Takes a key's curve in one of three forms: a text, a number with c2 to c4 beside it, or a list
// of four numbers. A key without a curve leaves the frame as the timeline made it.
void Reader::readCurve(const Value& key, CurveTimeline& timeline, size_t frame) {
    const Value* curve = member(key, "curve");
    if (!curve)
        return;
    if (curve->IsString()) {
        if (std::string(curve->GetString()) == "stepped")
            timeline.setStepped(frame);
        return;
    }
    // In this form "curve" itself is the first of the four numbers and the other three have
    // defaults. A key with curve 0.25 and c3 0.75 gives 0.25, 0, 0.75, 1. The list form has no
    // defaults and must hold all four.
    if (curve->IsNumber()) {
        timeline.setCurve(frame, float(curve->GetDouble()), getFloat(key, "c2", 0), getFloat(key, "c3", 1),
                          getFloat(key, "c4", 1));
        return;
    }
    if (curve->IsArray() && curve->Size() == 4) {
        const std::vector<float> p = floatList(*curve, 1, "a curve");
        timeline.setCurve(frame, p[0], p[1], p[2], p[3]);
        return;
    }
    fail("a key has a curve that is neither 'stepped' nor four numbers");
}

// The shared loop for timelines whose frames are rows of floats with a curve. T needs setFrame and
// must be a CurveTimeline for readCurve, and it must have been made with keys.Size() frames, since
// `i` runs over all the keys.
template <class T, class ValuesOf>
void Reader::readKeys(AnimationParts& parts, const Value& keys, const std::string& what, T& timeline,
                      ValuesOf valuesOf) {
    for (size_t i = 0; i < keys.Size(); ++i) {
        const Value& key = keys[rapidjson::SizeType(i)];
        // Only a bare pointer goes to setFrame, so the array is held in a local until the call is
        // done, and valuesOf must return the values in the number and order that T reads.
        const auto values = valuesOf(key);
        timeline.setFrame(i, parts.keyTime(key, what), values.data());
        readCurve(key, timeline, i);
    }
}

// Gathers the timelines in `parts` and makes the Animation from them at the end. Each section is
// optional. The order of the calls here, not that of the file, decides the order of the timelines:
// slots come first and events last.
void Reader::readAnimation(const std::string& name, const Value& map) {
    if (!map.IsObject())
        fail("animation " + name + " is no object");
    AnimationParts parts{name, {}, 0};
    if (const Value* slots = member(map, "slots"))
        readSlotTimelines(parts, parts.object(*slots, "'slots'"));
    if (const Value* bones = member(map, "bones"))
        readBoneTimelines(parts, parts.object(*bones, "'bones'"));
    if (const Value* ik = member(map, "ik"))
        readIkTimelines(parts, parts.object(*ik, "'ik'"));
    if (const Value* transforms = member(map, "transform"))
        readTransformTimelines(parts, parts.object(*transforms, "'transform'"));
    if (const Value* paths = member(map, "path"))
        readPathTimelines(parts, parts.object(*paths, "'path'"));
    if (const Value* deforms = member(map, "deform"))
        readDeformTimelines(parts, parts.object(*deforms, "'deform'"));
    // Both spellings are accepted, and "drawOrder" wins when a file has the two.
    const Value* drawOrder = member(map, "drawOrder");
    if (!drawOrder)
        drawOrder = member(map, "draworder");
    if (drawOrder)
        readDrawOrderTimeline(parts, keyList(*drawOrder, "draw order"));
    if (const Value* events = member(map, "events"))
        readEventTimeline(parts, keyList(*events, "events"));
    // Made last, because the duration is final only when the keys of all timelines have gone
    // through keyTime.
    _data->animations.push_back(std::make_unique<Animation>(name, std::move(parts.timelines), parts.duration));
}

void Reader::readSlotTimelines(AnimationParts& parts, const Value& slots) {
    for (const auto& slotEntry : slots.GetObject()) {
        const std::string slotName = slotEntry.name.GetString();
        const int slot = slotIndex(slotName, "animation " + parts.name);
        for (const auto& timelineEntry : parts.object(slotEntry.value, "slot " + slotName).GetObject()) {
            const std::string kind = timelineEntry.name.GetString();
            const std::string what = slotName + " " + kind;
            const Value& keys = keyList(timelineEntry.value, what);
            const size_t count = keys.Size();
            if (kind == "attachment") {
                auto timeline = std::make_unique<AttachmentTimeline>(count, slot);
                // Attachment keys carry no curve, so times and names are filled in directly and
                // not through readKeys. A key whose name is null or absent stores an empty text.
                for (size_t i = 0; i < count; ++i) {
                    timeline->times[i] = parts.keyTime(keys[rapidjson::SizeType(i)], what);
                    timeline->names[i] = getString(keys[rapidjson::SizeType(i)], "name");
                }
                parts.timelines.push_back(std::move(timeline));
            } else if (kind == "color") {
                auto timeline = std::make_unique<ColorTimeline>(count, slot);
                readKeys(parts, keys, what, *timeline, [](const Value& key) {
                    const Color c = getColor(key, "color", Color());
                    return std::array<float, 4>{c.r, c.g, c.b, c.a};
                });
                parts.timelines.push_back(std::move(timeline));
            } else if (kind == "twoColor") {
                auto timeline = std::make_unique<TwoColorTimeline>(count, slot);
                readKeys(parts, keys, what, *timeline, [](const Value& key) {
                    const Color light = getColor(key, "light", Color());
                    const Color dark = getColor(key, "dark", Color(0, 0, 0, 1), false);
                    // Seven values, as the dark colour is kept without its alpha and is read
                    // without one too.
                    return std::array<float, 7>{light.r, light.g, light.b, light.a, dark.r, dark.g, dark.b};
                });
                parts.timelines.push_back(std::move(timeline));
            } else {
                fail("animation " + parts.name + ": unknown slot timeline '" + kind + "'");
            }
        }
    }
}

void Reader::readBoneTimelines(AnimationParts& parts, const Value& bones) {
    for (const auto& boneEntry : bones.GetObject()) {
        const std::string boneName = boneEntry.name.GetString();
        const int bone = boneIndex(boneName, "animation " + parts.name);
        for (const auto& timelineEntry : parts.object(boneEntry.value, "bone " + boneName).GetObject()) {
            const std::string kind = timelineEntry.name.GetString();
            const std::string what = boneName + " " + kind;
            const Value& keys = keyList(timelineEntry.value, what);
            const size_t count = keys.Size();
            if (kind == "rotate") {
                auto timeline = std::make_unique<RotateTimeline>(count, bone);
                readKeys(parts, keys, what, *timeline,
                         [](const Value& key) { return std::array<float, 1>{getFloat(key, "angle", 0)}; });
                parts.timelines.push_back(std::move(timeline));
            } else if (kind == "translate" || kind == "scale" || kind == "shear") {
                const TimelineType type = kind == "translate" ? TimelineType::Translate
                                          : kind == "scale"   ? TimelineType::Scale
                                                              : TimelineType::Shear;
                // An absent x or y takes the value that changes nothing, 1 for scale and 0 for the
                // others, and only translation is a distance. With a reader scale of 0.5, a
                // translate key with x 10 and no y gives 5 and 0; a scale key with x 2 and no y
                // gives 2 and 1.
                const float fallback = type == TimelineType::Scale ? 1.0f : 0.0f;
                const float scale = type == TimelineType::Translate ? _scale : 1.0f;
                auto timeline = std::make_unique<BoneTwoValuesTimeline>(type, count, bone);
                readKeys(parts, keys, what, *timeline, [&](const Value& key) {
                    return std::array<float, 2>{getFloat(key, "x", fallback) * scale, getFloat(key, "y", fallback) * scale};
                });
                parts.timelines.push_back(std::move(timeline));
            } else {
                fail("animation " + parts.name + ": unknown bone timeline '" + kind + "'");
            }
        }
    }
}

void Reader::readIkTimelines(AnimationParts& parts, const Value& ik) {
    for (const auto& entry : ik.GetObject()) {
        const std::string ikName = entry.name.GetString();
        const int index = findIndex(_data->ikConstraints, ikName);
        if (index < 0)
            fail("animation " + parts.name + ": no IK constraint '" + ikName + "'");
        const Value& keys = keyList(entry.value, ikName);
        auto timeline = std::make_unique<IkConstraintTimeline>(keys.Size(), index);
        readKeys(parts, keys, ikName, *timeline, [&](const Value& key) {
            // The flags travel as floats because a frame is a row of floats. Defaults are these
            // constants and not the constraint's own setup values: a key with only a mix of 0.5
            // gives 0.5, 0, 1, 0, 0. Softness is scaled as in readIk, so that both are in the same
            // units.
            return std::array<float, 5>{getFloat(key, "mix", 1), getFloat(key, "softness", 0) * _scale,
                                        getBool(key, "bendPositive", true) ? 1.0f : -1.0f,
                                        getBool(key, "compress", false) ? 1.0f : 0.0f,
                                        getBool(key, "stretch", false) ? 1.0f : 0.0f};
        });
        parts.timelines.push_back(std::move(timeline));
    }
}

void Reader::readTransformTimelines(AnimationParts& parts, const Value& transforms) {
    for (const auto& entry : transforms.GetObject()) {
        const std::string tcName = entry.name.GetString();
        const int index = findIndex(_data->transformConstraints, tcName);
        if (index < 0)
            fail("animation " + parts.name + ": no transform constraint '" + tcName + "'");
        const Value& keys = keyList(entry.value, tcName);
        auto timeline = std::make_unique<TransformConstraintTimeline>(keys.Size(), index);
        readKeys(parts, keys, tcName, *timeline, [](const Value& key) {
            // A mix that the key leaves out becomes 1, even if the constraint's setup has another
            // value.
            return std::array<float, 4>{getFloat(key, "rotateMix", 1), getFloat(key, "translateMix", 1),
                                        getFloat(key, "scaleMix", 1), getFloat(key, "shearMix", 1)};
        });
        parts.timelines.push_back(std::move(timeline));
    }
}

// Per constraint: "position", "spacing" (distances scaled where the mode
// makes them distances) and "mix" keys.
void Reader::readPathTimelines(AnimationParts& parts, const Value& paths) {
    for (const auto& entry : paths.GetObject()) {
        const std::string pathName = entry.name.GetString();
        const int index = findIndex(_data->pathConstraints, pathName);
        if (index < 0)
            fail("animation " + parts.name + ": no path constraint '" + pathName + "'");
        // The constraint's modes are needed here, as they decide whether the keys hold distances
        // or shares.
        const PathConstraintData& data = *_data->pathConstraints[size_t(index)];
        for (const auto& timelineEntry : parts.object(entry.value, "path " + pathName).GetObject()) {
            const std::string kind = timelineEntry.name.GetString();
            const std::string what = pathName + " " + kind;
            const Value& keys = keyList(timelineEntry.value, what);
            if (kind == "position" || kind == "spacing") {
                const bool position = kind == "position";
                const float scale = position ? positionScale(data) : spacingScale(data);
                auto timeline = std::make_unique<PathConstraintValueTimeline>(
                    position ? TimelineType::PathPosition : TimelineType::PathSpacing, keys.Size(), index);
                readKeys(parts, keys, what, *timeline, [&](const Value& key) {
                    // The kind of the timeline is also the name of the member in its keys, so one
                    // branch serves both. With a reader scale of 0.5, a spacing key of 20 gives 10
                    // under Length or Fixed and stays 20 under Percent.
                    return std::array<float, 1>{getFloat(key, kind.c_str(), 0) * scale};
                });
                parts.timelines.push_back(std::move(timeline));
            } else if (kind == "mix") {
                auto timeline = std::make_unique<PathConstraintMixTimeline>(keys.Size(), index);
                readKeys(parts, keys, what, *timeline, [](const Value& key) {
                    return std::array<float, 2>{getFloat(key, "rotateMix", 1), getFloat(key, "translateMix", 1)};
                });
                parts.timelines.push_back(std::move(timeline));
            } else {
                fail("animation " + parts.name + ": unknown path timeline '" + kind + "'");
            }
        }
    }
}

// Deform keys sit three levels deep, under skin, slot and attachment key. The attachment is looked
// up in exactly the named skin, with no fall back to the default skin, so the skins must have been
// read.
void Reader::readDeformTimelines(AnimationParts& parts, const Value& deforms) {
    for (const auto& skinEntry : deforms.GetObject()) {
        const Skin* skin = _data->findSkin(skinEntry.name.GetString());
        if (!skin)
            fail("animation " + parts.name + ": deform of an unknown skin");
        for (const auto& slotEntry : parts.object(skinEntry.value, "a deform skin").GetObject()) {
            const int slot = slotIndex(slotEntry.name.GetString(), "animation " + parts.name);
            for (const auto& attachmentEntry : parts.object(slotEntry.value, "a deform slot").GetObject()) {
                const std::string attachmentName = attachmentEntry.name.GetString();
                Attachment* attachment = skin->getAttachment(slot, attachmentName);
                // Regions and points are turned away because the cast below holds only for a
                // VertexAttachment. The other types that readAttachment makes are meshes, bounding
                // boxes, paths and clipping shapes, which do derive from it.
                if (!attachment || attachment->getType() == AttachmentType::Region ||
                    attachment->getType() == AttachmentType::Point)
                    fail("animation " + parts.name + ": deform of no vertex attachment '" + attachmentName + "'");
                readDeformTimeline(parts, keyList(attachmentEntry.value, attachmentName), slot,
                                   *static_cast<VertexAttachment*>(attachment), attachmentName);
            }
        }
    }
}

void Reader::readDeformTimeline(AnimationParts& parts, const Value& keys, int slot, VertexAttachment& attachment,
                                const std::string& what) {
    const bool weighted = attachment.isWeighted();
    // Weighted vertices are stored as x, y, weight, and a deform moves only x and y. Six weights
    // fill 18 floats and take 12 deform values. Unweighted vertices are already pairs, so the
    // sizes are the same.
    const size_t length = weighted ? attachment.vertices.size() / 3 * 2 : attachment.vertices.size();
    auto timeline = std::make_unique<DeformTimeline>(keys.Size(), slot, &attachment);
    for (size_t i = 0; i < keys.Size(); ++i) {
        const Value& key = keys[rapidjson::SizeType(i)];
        // Starting from zeros means that a key has to list only the run of values it changes.
        std::vector<float> deform(length, 0.0f);
        if (const Value* vertices = member(key, "vertices")) {
            if (!vertices->IsArray())
                fail("deform " + what + ": 'vertices' is no list");
            const std::vector<float> values = floatList(*vertices, _scale, "deform vertices");
            const int offset = getInt(key, "offset", 0);
            // The offset is compared with the length first, so the subtraction of unsigned sizes
            // cannot wrap. For a length of 8, an offset of 6 leaves room for 2 values and a third
            // fails. Values 1, 2 at offset 2 land in places 2 and 3.
            if (offset < 0 || size_t(offset) > length || values.size() > length - size_t(offset))
                fail("deform " + what + ": vertices out of range");
            std::copy(values.begin(), values.end(), deform.begin() + offset);
        }
        // Unweighted frames hold whole positions, weighted ones stay offsets. So a key without
        // vertices gives the attachment's own shape when unweighted, and zeros when weighted. Code
        // that uses these frames has to tell the two cases apart.
        if (!weighted)
            for (size_t v = 0; v < length; ++v)
                deform[v] += attachment.vertices[v];
        timeline->times[i] = parts.keyTime(key, what);
        timeline->vertices[i] = std::move(deform);
        readCurve(key, *timeline, i);
    }
    parts.timelines.push_back(std::move(timeline));
}

void Reader::readDrawOrderTimeline(AnimationParts& parts, const Value& keys) {
    const size_t slotCount = _data->slots.size();
    auto timeline = std::make_unique<DrawOrderTimeline>(keys.Size());
    for (size_t i = 0; i < keys.Size(); ++i) {
        const Value& key = keys[rapidjson::SizeType(i)];
        timeline->times[i] = parts.keyTime(key, "draw order");
        const Value* offsets = member(key, "offsets");
        // A key without offsets still has its time, already set above, and leaves its order as the
        // timeline made it.
        if (!offsets)
            continue;
        if (!offsets->IsArray())
            fail("animation " + parts.name + ": draw order offsets are no list");
        // The file names the slots, while the pairs hold their indices in _data->slots. An unknown
        // slot fails, and an absent offset counts as 0.
        std::vector<std::pair<size_t, int>> pairs;
        for (const Value& offsetMap : offsets->GetArray())
            pairs.emplace_back(size_t(slotIndex(requireString(offsetMap, "slot", "a draw order offset"),
                                                "animation " + parts.name)),
                               getInt(offsetMap, "offset", 0));
        timeline->orders[i] = drawOrderFromOffsets(slotCount, pairs, parts.name);
    }
    parts.timelines.push_back(std::move(timeline));
}

void Reader::readEventTimeline(AnimationParts& parts, const Value& keys) {
    auto timeline = std::make_unique<EventTimeline>(keys.Size());
    for (size_t i = 0; i < keys.Size(); ++i) {
        const Value& key = keys[rapidjson::SizeType(i)];
        const std::string eventName = requireString(key, "name", "an event key");
        // The kind must exist, as its values serve as defaults below. The Event keeps this pointer
        // into _data->events, so the EventData must live as long as the animation.
        const EventData* data = _data->findEvent(eventName);
        if (!data)
            fail("animation " + parts.name + ": no event '" + eventName + "'");
        auto event = std::make_unique<Event>();
        event->data = data;
        event->time = parts.keyTime(key, "events");
        // What the key leaves out is copied from the kind. If the kind has int 1 and float 2.5, a
        // key with only int 3 gives 3 and 2.5. Later changes to the EventData do not reach these
        // copies.
        event->intValue = getInt(key, "int", data->intValue);
        event->floatValue = getFloat(key, "float", data->floatValue);
        event->stringValue = getString(key, "string", data->stringValue);
        event->volume = getFloat(key, "volume", data->volume);
        event->balance = getFloat(key, "balance", data->balance);
        timeline->times[i] = event->time;
        timeline->events[i] = std::move(event);
    }
    parts.timelines.push_back(std::move(timeline));
}

}  // namespace

// Gives null on failure, with the reason in _error, which is cleared first so that a message from
// an earlier call does not linger. The parsed document ends with this function, which is why the
// readers copy texts out of it and keep no pointers to its values.
std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonData(std::string_view json) {
    _error.clear();
    SkeletonJsonDocument document;
    if (!document.parse(json, _error))
        return nullptr;
    // Only a ReadError becomes a null result; another exception, such as a failed allocation, goes
    // on to the caller. The Reader is destroyed before the handler runs and takes the partly read
    // data with it.
    try {
        Reader reader(_atlas, _scale);
        return reader.read(document);
    } catch (const ReadError& e) {
        _error = e.what();
        return nullptr;
    }
}

}  // namespace spine
