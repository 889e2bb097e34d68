// A path attachment is a chain of cubic Bézier curves. Its vertices come in
// threes per point: the handle that leads into the point, the point, and the
// handle that leads out. Curve k runs from point k along its out-handle and
// the next point's in-handle to point k + 1; an open path of n points has
// n - 1 curves (the first in-handle and the last out-handle are unused), a
// closed one has n, the last running back to the first point.
//
// A place on the path is given as a distance from its start. With constant
// speed the posed curves are measured, each as four chords (t = 0, 1/4, 1/2,
// 3/4, 1): those lengths make the path's length and decide which curve a
// distance falls on. Within that curve the distance's share of its
// four-chord length is taken of its length as ten chords, and turned into
// the curve's parameter through those ten, so that equal distances are
// nearly equal lengths along the curve. Skeletons are made in the editor to
// pose this way: on sharply bent curves four chords fall short of ten by
// pixels, and measuring all with ten would move the bones off their pose.
// Without constant speed the lengths the editor stored for the setup pose
// are used and the parameter is taken in proportion to the distance within
// the curve. An open path continues straight beyond its ends, along the
// direction of its first and last handles; a closed path wraps round.
#include <algorithm>
#include <cmath>

#include "spine/skeleton.h"

namespace spine {
namespace {

constexpr float kEpsilon = 0.00001f;
constexpr size_t kCurveChords = 4;
constexpr size_t kPieces = 10;

// The point of the curve (x1, y1, cx1, cy1, cx2, cy2, x2, y2) at parameter t.
void curvePoint(const float* c, float t, float& x, float& y) {
    const float u = 1 - t;
    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    x = w0 * c[0] + w1 * c[2] + w2 * c[4] + w3 * c[6];
    y = w0 * c[1] + w1 * c[3] + w2 * c[5] + w3 * c[7];
}

// The curve's direction at t (radians), from its derivative (a third of it):
// (1-t)^2 (P1 - P0) + 2 (1-t) t (P2 - P1) + t^2 (P3 - P2). Where that
// vanishes (a handle on its point, at an end) the chord between the
// neighbouring control points stands in.
float curveDirection(const float* c, float t) {
    const float u = 1 - t;
    const float dx = u * u * (c[2] - c[0]) + 2 * u * t * (c[4] - c[2]) + t * t * (c[6] - c[4]);
    const float dy = u * u * (c[3] - c[1]) + 2 * u * t * (c[5] - c[3]) + t * t * (c[7] - c[5]);
    if (dx * dx + dy * dy > kEpsilon * kEpsilon)
        return std::atan2(dy, dx);
    if (t < 0.5f)
        return std::atan2(c[5] - c[1], c[4] - c[0]);
    return std::atan2(c[7] - c[3], c[6] - c[2]);
}

// The length of the curve (x1, y1, ..., x2, y2) as `chords` equal steps of
// its parameter; with `cumulative`, the length up to the end of each step.
float chordLength(const float* c, size_t chords, float* cumulative = nullptr) {
    float x0 = c[0], y0 = c[1], total = 0;
    for (size_t chord = 1; chord <= chords; ++chord) {
        float x, y;
        curvePoint(c, float(chord) / float(chords), x, y);
        total += std::sqrt((x - x0) * (x - x0) + (y - y0) * (y - y0));
        if (cumulative)
            cumulative[chord - 1] = total;
        x0 = x;
        y0 = y;
    }
    return total;
}

// `distance` along the straight line from (x, y) in direction `angle`.
void along(float x, float y, float angle, float distance, float* out) {
    out[0] = x + distance * std::cos(angle);
    out[1] = y + distance * std::sin(angle);
    out[2] = angle;
}

// The first index in the cumulative lengths whose length reaches `p` (the
// last when none does), and the length before it.
size_t lengthIndex(const float* cumulative, size_t count, float p, float& before) {
    size_t i = 0;
    while (i + 1 < count && p > cumulative[i])
        ++i;
    before = i ? cumulative[i - 1] : 0;
    return i;
}

}  // namespace

PathConstraint::PathConstraint(const PathConstraintData& d, Skeleton& skeleton)
    : data(d), target(d.target ? skeleton.getSlots()[size_t(d.target->index)] : nullptr) {
    for (const BoneData* bone : d.bones)
        bones.push_back(skeleton.getBones()[size_t(bone->index)]);
    setToSetupPose();
}

void PathConstraint::setToSetupPose() {
    position = data.position;
    spacing = data.spacing;
    rotateMix = data.rotateMix;
    translateMix = data.translateMix;
}

void PathConstraint::apply() {
    if (!target || bones.empty() || (rotateMix <= 0 && translateMix <= 0))
        return;
    Attachment* attachment = target->getAttachment();
    if (!attachment || attachment->getType() != AttachmentType::Path)
        return;
    const bool tangents = data.rotateMode == RotateMode::Tangent;
    const bool scale = data.rotateMode == RotateMode::ChainScale;
    computeSpaces(tangents, scale);
    if (!computePlaces(*target, static_cast<const PathAttachment&>(*attachment)))
        return;
    moveBones(tangents, scale);
}

// A bone's space is measured along its own x axis: its length (plus the
// spacing, in Length mode) in its own units, turned into the world by the
// bone's x scale in the world. A bone of no length takes no space, except
// in Percent mode, where the spacing is a share of the path for every bone.
void PathConstraint::computeSpaces(bool tangents, bool scale) {
    const size_t count = tangents ? bones.size() : bones.size() + 1;
    _spaces.assign(count, 0);
    if (scale)
        _lengths.assign(bones.size(), 0);
    const bool percent = data.spacingMode == SpacingMode::Percent;
    if (percent && !scale) {
        std::fill(_spaces.begin() + 1, _spaces.end(), spacing);
        return;
    }
    for (size_t i = 0; i + 1 < count; ++i) {
        const Bone& bone = *bones[i];
        const float setupLength = bone.getData().length;
        if (setupLength < kEpsilon)
            continue;
        const float worldLength = setupLength * std::sqrt(bone.a * bone.a + bone.c * bone.c);
        if (scale)
            _lengths[i] = worldLength;
        if (percent)
            _spaces[i + 1] = spacing;
        else
            _spaces[i + 1] = (data.spacingMode == SpacingMode::Length ? setupLength + spacing : spacing) * worldLength /
                             setupLength;
    }
}

void PathConstraint::measureCurves(size_t curves) {
    _curves.resize(curves);
    float total = 0;
    for (size_t k = 0; k < curves; ++k) {
        total += chordLength(&_world[k * 6], kCurveChords);
        _curves[k] = total;
    }
}

void PathConstraint::measurePieces(size_t curve) { chordLength(&_world[curve * 6], kPieces, _pieces); }

// The parameter at `distance` along the measured curve: within the piece
// that holds it, in proportion to the distance along that piece's chord.
float PathConstraint::pieceParameter(float distance) const {
    float before;
    const size_t piece = lengthIndex(_pieces, kPieces, distance, before);
    const float span = _pieces[piece] - before;
    return (float(piece) + (span > 0 ? (distance - before) / span : 0)) / kPieces;
}

bool PathConstraint::computePlaces(const Slot& slot, const PathAttachment& path) {
    const size_t length = path.getWorldVerticesLength();
    const bool closed = path.closed;
    const size_t curves = length / 6 - (closed ? 0 : 1);
    if (length < 12 || curves < 1)
        return false;
    // The posed control points from the first point on; a closed path ends
    // with the first point's in-handle and the first point again.
    _world.resize(closed ? length + 2 : length - 2);
    path.computeWorldVertices(slot, 2, length - 2, _world.data(), 0, 2);
    if (closed)
        path.computeWorldVertices(slot, 0, 4, _world.data(), length - 2, 2);

    const bool measured = path.constantSpeed || path.lengths.size() < curves;
    if (measured)
        measureCurves(curves);
    const float* cumulative = measured ? _curves.data() : path.lengths.data();
    const float pathLength = cumulative[curves - 1];

    float start = position;
    if (data.positionMode == PositionMode::Percent)
        start *= pathLength;
    if (data.spacingMode == SpacingMode::Percent)
        for (size_t i = 1; i < _spaces.size(); ++i)
            _spaces[i] *= pathLength;

    _places.resize(_spaces.size() * 3);
    size_t measuredCurve = curves;  // the curve whose pieces _pieces holds (none yet)
    for (size_t i = 0; i < _spaces.size(); ++i) {
        start += _spaces[i];
        float p = start;
        float* out = &_places[i * 3];
        if (closed) {
            p = pathLength > 0 ? std::fmod(p, pathLength) : 0;
            if (p < 0)
                p += pathLength;
        } else if (p < 0) {
            const float* c = _world.data();
            along(c[0], c[1], std::atan2(c[3] - c[1], c[2] - c[0]), p, out);
            continue;
        } else if (p > pathLength) {
            const float* c = &_world[(curves - 1) * 6];
            along(c[6], c[7], std::atan2(c[7] - c[5], c[6] - c[4]), p - pathLength, out);
            continue;
        }
        float before;
        const size_t curve = lengthIndex(cumulative, curves, p, before);
        const float span = cumulative[curve] - before;
        float t = span > 0 ? (p - before) / span : 0;
        if (measured && span > 0) {
            if (curve != measuredCurve) {
                measurePieces(curve);
                measuredCurve = curve;
            }
            // The share of the curve's four-chord length, taken of its ten pieces.
            t = pieceParameter(t * _pieces[kPieces - 1]);
        }
        t = std::clamp(t, 0.0f, 1.0f);
        const float* c = &_world[curve * 6];
        curvePoint(c, t, out[0], out[1]);
        out[2] = curveDirection(c, t);
    }
    return true;
}

// Each bone goes to its place (by the translate mix) and turns (by the
// rotate mix) to the path's direction there (Tangent) or towards the next
// place (Chain, ChainScale; a bone that takes no space takes the path's
// direction). In Chain mode without an offset rotation the next bone starts
// where this one's tip lands after the mixed turn, so the chain stays joined.
void PathConstraint::moveBones(bool tangents, bool scale) {
    float offsetRotation = data.offsetRotation;
    bool tip;
    if (offsetRotation == 0) {
        tip = data.rotateMode == RotateMode::Chain;
    } else {
        tip = false;
        const Bone& p = target->getBone();
        offsetRotation *= p.a * p.d - p.b * p.c > 0 ? kDegRad : -kDegRad;
    }
    float boneX = _places[0], boneY = _places[1];
    for (size_t i = 0; i < bones.size(); ++i) {
        Bone& bone = *bones[i];
        bone.worldX += (boneX - bone.worldX) * translateMix;
        bone.worldY += (boneY - bone.worldY) * translateMix;
        // The next place (in Tangent mode the last bone has none: any will do).
        const float* next = &_places[(i + 1) * 3 % _places.size()];
        float dx = 0, dy = 0;
        if (!tangents) {
            dx = next[0] - boneX;
            dy = next[1] - boneY;
            if (scale && _lengths[i] != 0) {
                const float s = (std::sqrt(dx * dx + dy * dy) / _lengths[i] - 1) * rotateMix + 1;
                bone.a *= s;
                bone.c *= s;
            }
        }
        boneX = next[0];
        boneY = next[1];
        if (rotateMix > 0) {
            const float a = bone.a, b = bone.b, c = bone.c, d = bone.d;
            float r;
            if (tangents)
                r = _places[i * 3 + 2];  // the direction where this bone sits
            else if (_spaces[i + 1] == 0)
                r = next[2];
            else
                r = std::atan2(dy, dx);
            r -= std::atan2(c, a);
            if (tip) {
                const float cosR = std::cos(r), sinR = std::sin(r), length = bone.getData().length;
                boneX += (length * (cosR * a - sinR * c) - dx) * rotateMix;
                boneY += (length * (sinR * a + cosR * c) - dy) * rotateMix;
            } else {
                r += offsetRotation;
            }
            r = wrapRadians(r) * rotateMix;
            const float cosR = std::cos(r), sinR = std::sin(r);
            bone.a = cosR * a - sinR * c;
            bone.b = cosR * b - sinR * d;
            bone.c = sinR * a + cosR * c;
            bone.d = sinR * b + cosR * d;
        }
        bone.appliedValid = false;
    }
}

}  // namespace spine
