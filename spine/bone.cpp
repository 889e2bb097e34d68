/*
 * Builds each bone's world matrix (a, b, c, d) and origin from a local pose and its parent, with
 * the skeleton's scale and position standing in for a root's parent. A parent must be updated
 * before its children, since they read its world values directly. The pose last used is kept in
 * the applied fields; code that edits the world matrix itself clears appliedValid, and
 * updateAppliedTransform then recovers a matching pose.
 */
#include <cmath>

#include "spine/skeleton.h"

namespace spine {
namespace {

// One flag for the whole process, shared by all skeletons.
bool yDown = false;

}  // namespace

void Bone::setYDown(bool down) { yDown = down; }

void Bone::getParentTransform(float& pa, float& pb, float& pc, float& pd, float& px, float& py) const {
    if (_parent) {
        pa = _parent->a, pb = _parent->b, pc = _parent->c, pd = _parent->d, px = _parent->worldX, py = _parent->worldY;
        return;
    }
    pa = _skeleton.getScaleX(), pb = 0, pc = 0, pd = _skeleton.getScaleY(), px = _skeleton.getX(), py = _skeleton.getY();
}
bool Bone::isYDown() { return yDown; }

Bone::Bone(const BoneData& data, Skeleton& skeleton, Bone* parent) : _data(data), _skeleton(skeleton), _parent(parent) {
    setToSetupPose();
}

// Resets the local pose only; the world matrix and applied values stay as they were until
// updateWorldTransform runs.
void Bone::setToSetupPose() {
    x = _data.x;
    y = _data.y;
    rotation = _data.rotation;
    scaleX = _data.scaleX;
    scaleY = _data.scaleY;
    shearX = _data.shearX;
    shearY = _data.shearY;
}

void Bone::updateWorldTransform() { updateWorldTransform(x, y, rotation, scaleX, scaleY, shearX, shearY); }

void Bone::updateWorldTransform(float lx, float ly, float lrotation, float lscaleX, float lscaleY, float lshearX,
                                float lshearY) {
    ax = lx;
    ay = ly;
    arotation = lrotation;
    ascaleX = lscaleX;
    ascaleY = lscaleY;
    ashearX = lshearX;
    ashearY = lshearY;
    appliedValid = true;

    const float sx = _skeleton.getScaleX(), sy = _skeleton.getScaleY();
    const float rx = (lrotation + lshearX) * kDegRad;
    // The y axis stands 90 degrees from the x axis, so rotation 0 without shear gives la = scaleX,
    // ld = scaleY and lb, lc about 0.
    const float ry = (lrotation + 90 + lshearY) * kDegRad;
    const float la = std::cos(rx) * lscaleX, lb = std::cos(ry) * lscaleY;
    const float lc = std::sin(rx) * lscaleX, ld = std::sin(ry) * lscaleY;

    if (!_parent) {
        a = la * sx;
        b = lb * sx;
        c = lc * sy;
        d = ld * sy;
        worldX = lx * sx + _skeleton.getX();
        worldY = ly * sy + _skeleton.getY();
        return;
    }
    float pa = _parent->a, pb = _parent->b, pc = _parent->c, pd = _parent->d;
    // The origin goes through the parent's full matrix in every mode; the mode affects only the
    // axes.
    worldX = pa * lx + pb * ly + _parent->worldX;
    worldY = pc * lx + pd * ly + _parent->worldY;

    switch (_data.transformMode) {
    case TransformMode::Normal:
        a = pa * la + pb * lc;
        b = pa * lb + pb * ld;
        c = pc * la + pd * lc;
        d = pc * lb + pd * ld;
        // Returns early because the parent's matrix already carries the skeleton's scale; the
        // other modes break out to have it multiplied in below.
        return;
    case TransformMode::OnlyTranslation:
        a = la;
        b = lb;
        c = lc;
        d = ld;
        break;
    case TransformMode::NoRotationOrReflection: {
        // Keep the parent's scale, drop its rotation and reflection.
        float s = pa * pa + pc * pc;
        float parentRotation;
        if (s > 0.0001f) {
            // The ratio of the parent's y scale to its x scale, with fabs dropping reflection. For
            // parent scales 2 and -3 under skeleton scale 1 this is 6 / 4 = 1.5, so pd becomes 2 *
            // 1.5 = 3.
            s = std::fabs(pa * pd - pb * pc) / s;
            pa /= sx;
            pc /= sy;
            pb = pc * s;
            pd = pa * s;
            parentRotation = std::atan2(pc, pa) * kRadDeg;
        } else {
            // The parent's x axis has collapsed, so its rotation is read from the y axis: one
            // pointing along +y gives 90 - 90 = 0.
            pa = 0;
            pc = 0;
            parentRotation = 90 - std::atan2(pd, pb) * kRadDeg;
        }
        const float rxn = (lrotation + lshearX - parentRotation) * kDegRad;
        const float ryn = (lrotation + lshearY - parentRotation + 90) * kDegRad;
        const float na = std::cos(rxn) * lscaleX, nb = std::cos(ryn) * lscaleY;
        const float nc = std::sin(rxn) * lscaleX, nd = std::sin(ryn) * lscaleY;
        a = pa * na - pb * nc;
        b = pa * nb - pb * nd;
        c = pc * na + pd * nc;
        d = pc * nb + pd * nd;
        break;
    }
    case TransformMode::NoScale:
    case TransformMode::NoScaleOrReflection: {
        // Keep the parent's rotation, drop its scale.
        const float cosR = std::cos(lrotation * kDegRad), sinR = std::sin(lrotation * kDegRad);
        float za = (pa * cosR + pb * sinR) / sx;
        float zc = (pc * cosR + pd * sinR) / sy;
        float s = std::sqrt(za * za + zc * zc);
        if (s > 0.00001f) {
            za /= s;
            zc /= s;
        }
        s = std::sqrt(za * za + zc * zc);
        // A negative s turns the y axis over to keep the parent's reflection. Mirroring that comes
        // from the skeleton's own scale is discounted, as that scale is multiplied in at the end.
        if (_data.transformMode == TransformMode::NoScale && ((pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0))))
            s = -s;
        const float r = kPi / 2 + std::atan2(zc, za);
        const float zb = std::cos(r) * s, zd = std::sin(r) * s;
        const float sa = std::cos(lshearX * kDegRad) * lscaleX, sb = std::cos((90 + lshearY) * kDegRad) * lscaleY;
        const float sc = std::sin(lshearX * kDegRad) * lscaleX, sd = std::sin((90 + lshearY) * kDegRad) * lscaleY;
        a = za * sa + zb * sc;
        b = za * sb + zb * sd;
        c = zc * sa + zd * sc;
        d = zc * sb + zd * sd;
        break;
    }
    }
    a *= sx;
    b *= sx;
    c *= sy;
    d *= sy;
}

// Multiplies the world matrix by the parent's inverse and splits the result into a pose, so the
// parent's determinant must not be zero. The split is not unique: all shear goes to ashearY and
// any reflection to ascaleY, so the numbers can differ from those first applied. Local axes (0, 2)
// and (-3, 0) give rotation 90, scales 2 and 3 and no shear.
void Bone::updateAppliedTransform() {
    appliedValid = true;
    struct {
        float a, b, c, d, x, y;
    } p;
    getParentTransform(p.a, p.b, p.c, p.d, p.x, p.y);
    const float pid = 1 / (p.a * p.d - p.b * p.c);
    const float dx = worldX - p.x, dy = worldY - p.y;
    ax = dx * p.d * pid - dy * p.b * pid;
    ay = dy * p.a * pid - dx * p.c * pid;
    const float ia = pid * p.d, id = pid * p.a, ib = pid * p.b, ic = pid * p.c;
    const float ra = ia * a - ib * c, rb = ia * b - ib * d, rc = id * c - ic * a, rd = id * d - ic * b;
    ashearX = 0;
    ascaleX = std::sqrt(ra * ra + rc * rc);
    if (ascaleX > 0.0001f) {
        const float det = ra * rd - rb * rc;
        ascaleY = det / ascaleX;
        ashearY = std::atan2(ra * rb + rc * rd, det) * kRadDeg;
        arotation = std::atan2(rc, ra) * kRadDeg;
    } else {
        ascaleX = 0;
        ascaleY = std::sqrt(rb * rb + rd * rd);
        ashearY = 0;
        arotation = 90 - std::atan2(rd, rb) * kRadDeg;
    }
}

float Bone::getWorldRotationX() const { return std::atan2(c, a) * kRadDeg; }
float Bone::getWorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::getWorldScaleY() const { return std::sqrt(b * b + d * d); }

float Bone::worldToLocalRotationX() const {
    if (!_parent)
        return arotation;
    const Bone& p = *_parent;
    const float pa = p.a, pb = p.b, pc = p.c, pd = p.d;
    // The world x axis taken through the parent's inverse. The division by the determinant is left
    // out, since a positive common factor does not change atan2.
    return std::atan2(pa * c - pc * a, pd * a - pb * c) * kRadDeg;
}

// Gives a point in this bone's own space, not its parent's, and needs a non-zero determinant. With
// a = d = 2, b = c = 0 and worldX 10, a wx of 14 gives lx = 4 * 2 / 4 = 2.
void Bone::worldToLocal(float wx, float wy, float& lx, float& ly) const {
    const float inv = 1 / (a * d - b * c);
    const float x = wx - worldX, y = wy - worldY;
    lx = x * d * inv - y * b * inv;
    ly = y * a * inv - x * c * inv;
}

void Bone::localToWorld(float lx, float ly, float& wx, float& wy) const {
    wx = lx * a + ly * b + worldX;
    wy = lx * c + ly * d + worldY;
}

}  // namespace spine
