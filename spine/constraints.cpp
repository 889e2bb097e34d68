#include <algorithm>
#include <cmath>
#include <vector>

#include "spine/skeleton.h"

namespace spine {
namespace {

// The skeleton's bones for the data's bones.
std::vector<Bone*> bonesOf(const std::vector<BoneData*>& data, const Skeleton& skeleton) {
    std::vector<Bone*> bones;
    for (const BoneData* bone : data)
        bones.push_back(skeleton.getBones()[size_t(bone->index)]);
    return bones;
}

}  // namespace

IkConstraint::IkConstraint(const IkConstraintData& d, Skeleton& skeleton)
    : data(d), bones(bonesOf(d.bones, skeleton)),
      target(d.target ? skeleton.getBones()[size_t(d.target->index)] : nullptr) {
    setToSetupPose();
}

void IkConstraint::setToSetupPose() {
    bendDirection = data.bendDirection;
    compress = data.compress;
    stretch = data.stretch;
    mix = data.mix;
    softness = data.softness;
}

void IkConstraint::apply() {
    if (!target)
        return;
    if (bones.size() == 1)
        apply(*bones[0], target->worldX, target->worldY, compress, stretch, data.uniform, mix);
    else if (bones.size() == 2)
        apply(*bones[0], *bones[1], target->worldX, target->worldY, bendDirection, stretch, softness, mix);
}

void IkConstraint::apply(Bone& bone, float targetX, float targetY, bool compress, bool stretch, bool uniform,
                         float alpha) {
    if (!bone.appliedValid)
        bone.updateAppliedTransform();
    float pa, pb, pc, pd, px, py;
    bone.getParentTransform(pa, pb, pc, pd, px, py);
    float rotationIK = -bone.ashearX - bone.arotation;
    float tx, ty;
    if (bone.getData().transformMode == TransformMode::OnlyTranslation) {
        tx = targetX - bone.worldX;
        ty = targetY - bone.worldY;
    } else {
        if (bone.getData().transformMode == TransformMode::NoRotationOrReflection) {
            rotationIK += std::atan2(pc, pa) * kRadDeg;
            const float ps = std::fabs(pa * pd - pb * pc) / (pa * pa + pc * pc);
            pb = -pc * ps;
            pd = pa * ps;
        }
        const float x = targetX - px, y = targetY - py;
        const float det = pa * pd - pb * pc;
        tx = (x * pd - y * pb) / det - bone.ax;
        ty = (y * pa - x * pc) / det - bone.ay;
    }
    rotationIK += std::atan2(ty, tx) * kRadDeg;
    if (bone.ascaleX < 0)
        rotationIK += 180;
    rotationIK = wrapDegrees(rotationIK);
    float sx = bone.ascaleX, sy = bone.ascaleY;
    if (compress || stretch) {
        const float length = bone.getData().length * sx;
        const float distance = std::sqrt(tx * tx + ty * ty);
        if (((compress && distance < length) || (stretch && distance > length)) && length > 0.0001f) {
            const float s = (distance / length - 1) * alpha + 1;
            sx *= s;
            if (uniform)
                sy *= s;
        }
    }
    bone.updateWorldTransform(bone.ax, bone.ay, bone.arotation + rotationIK * alpha, sx, sy, bone.ashearX,
                              bone.ashearY);
}

namespace {

// The parent's turn (from the line to the target) and the child's turn of
// a two-bone chain, in radians.
struct Bend {
    float parent, child;
};

// A parent scaled alike along x and y: the chain is a triangle with sides
// l1, l2 and the distance to the target; the law of cosines gives the
// child's turn. Out of reach the chain lies straight (cosine 1) or folded
// (cosine -1); `cosine` tells which, before it was clamped.
Bend bendUniform(float l1, float l2, float tx, float ty, float dd, int bendDir, float& cosine) {
    cosine = (dd - l1 * l1 - l2 * l2) / (2 * l1 * l2);
    const float clamped = std::clamp(cosine, -1.0f, 1.0f);
    const float child = std::acos(clamped) * float(bendDir);
    const float along = l1 + l2 * clamped, across = l2 * std::sin(child);
    return {std::atan2(ty * along - tx * across, tx * along + ty * across), child};
}

// A parent scaled by (sx, sy) with sx != sy. In the parent's frame the
// child starts at (l1 / sx, 0) and its tip lies l2 from there, so in the
// parent's parent frame, turned with the parent, the tip is at
// (l1 + a cos t, b sin t) with a = sx l2, b = sy l2: an ellipse round the
// child's start. The tip reaches the target, at distance sqrt(dd), where
// x^2 + y^2 = dd on that ellipse; putting cos t = (x - l1) / a and
// sin^2 t = 1 - cos^2 t gives (b^2 - a^2) x^2 - 2 b^2 l1 x
// + (b^2 l1^2 + a^2 dd - a^2 b^2) = 0. Of its roots the one nearer 0 that
// lies within the circle (x^2 <= dd) is taken. When neither does the target
// is out of reach and the chain takes the nearest or the farthest pose the
// ellipse allows (t = 0, t = pi, or where d(x^2 + y^2)/dt = 0, that is
// cos t = -a l1 / (a^2 - b^2)), whichever the target's distance is nearer in
// square.
Bend bendNonUniform(float l1, float l2, float sx, float sy, float tx, float ty, float dd, int bendDir) {
    const float a = sx * l2, b = sy * l2, aa = a * a, bb = b * b;
    const float toTarget = std::atan2(ty, tx);
    const float c2 = bb - aa, c1 = -2 * bb * l1, c0 = bb * l1 * l1 + aa * dd - aa * bb;
    const float discriminant = c1 * c1 - 4 * c2 * c0;
    if (discriminant >= 0) {
        // The two roots without cancellation: q / c2 and c0 / q.
        float q = std::sqrt(discriminant);
        if (c1 < 0)
            q = -q;
        q = -(c1 + q) / 2;
        const float r0 = c2 != 0 ? q / c2 : INFINITY, r1 = q != 0 ? c0 / q : INFINITY;
        const float x = std::fabs(r0) < std::fabs(r1) ? r0 : r1;
        if (x * x <= dd) {
            const float y = std::sqrt(dd - x * x) * float(bendDir);
            return {toTarget - std::atan2(y, x), std::atan2(y / sy, (x - l1) / sx)};
        }
    }
    float nearAngle = kPi, nearX = l1 - a, nearDist = nearX * nearX, nearY = 0;
    float farAngle = 0, farX = l1 + a, farDist = farX * farX, farY = 0;
    const float turning = -a * l1 / (aa - bb);
    if (turning >= -1 && turning <= 1) {
        const float t = std::acos(turning);
        const float x = a * std::cos(t) + l1, y = b * std::sin(t), d = x * x + y * y;
        if (d < nearDist)
            nearAngle = t, nearDist = d, nearX = x, nearY = y;
        if (d > farDist)
            farAngle = t, farDist = d, farX = x, farY = y;
    }
    if (dd <= (nearDist + farDist) / 2)
        return {toTarget - std::atan2(nearY * float(bendDir), nearX), nearAngle * float(bendDir)};
    return {toTarget - std::atan2(farY * float(bendDir), farX), farAngle * float(bendDir)};
}

// World (x, y) in the frame of the bone's parent, from the bone's origin.
void fromParentOrigin(const Bone& bone, float x, float y, float& lx, float& ly) {
    float a, b, c, d, ox, oy;
    bone.getParentTransform(a, b, c, d, ox, oy);
    const float id = 1 / (a * d - b * c);
    x -= ox;
    y -= oy;
    lx = (x * d - y * b) * id - bone.ax;
    ly = (y * a - x * c) * id - bone.ay;
}

// Softness eases the chain's last stretch towards full reach: a target
// within `softness` of the reach `reach` (or beyond it) is drawn in along
// its line so that the chain straightens gradually.
void soften(float softness, float reach, float& tx, float& ty, float& dd) {
    const float td = std::sqrt(dd), sd = td - reach + softness;
    if (sd <= 0)
        return;
    float p = std::fmin(1.0f, sd / (softness * 2)) - 1;
    p = (sd - softness * (1 - p * p)) / td;
    tx -= p * tx;
    ty -= p * ty;
    dd = tx * tx + ty * ty;
}

}  // namespace

// Solved in the frame of the parent's parent, from the parent's origin. A
// parent scaled alike along x and y bends by the law of cosines and may
// stretch along x to reach; one scaled unequally is solved on its ellipse
// (bendNonUniform), with the child taken on the parent's x axis, and does not
// stretch.
void IkConstraint::apply(Bone& parent, Bone& child, float targetX, float targetY, int bendDir, bool stretch,
                         float softness, float alpha) {
    if (alpha == 0) {
        child.updateWorldTransform();
        return;
    }
    if (!parent.appliedValid)
        parent.updateAppliedTransform();
    if (!child.appliedValid)
        child.updateAppliedTransform();
    const float px = parent.ax, py = parent.ay;
    float psx = parent.ascaleX, sx = psx, psy = parent.ascaleY, csx = child.ascaleX;
    float parentFlip = 0, childFlip = 0, sign = 1;
    if (psx < 0) {
        psx = -psx;
        parentFlip = 180;
        sign = -1;
    }
    if (psy < 0) {
        psy = -psy;
        sign = -sign;
    }
    if (csx < 0) {
        csx = -csx;
        childFlip = 180;
    }
    const bool uniform = std::fabs(psx - psy) <= 0.0001f;
    const float cx = child.ax, cy = uniform ? child.ay : 0;
    float dx, dy;
    fromParentOrigin(parent, parent.a * cx + parent.b * cy + parent.worldX, parent.c * cx + parent.d * cy + parent.worldY,
                     dx, dy);
    const float l1 = std::sqrt(dx * dx + dy * dy);
    float l2 = child.getData().length * csx;
    if (l1 < 0.0001f) {
        apply(parent, targetX, targetY, false, stretch, false, alpha);
        child.updateWorldTransform(cx, cy, 0, child.ascaleX, child.ascaleY, child.ashearX, child.ashearY);
        return;
    }
    float tx, ty;
    fromParentOrigin(parent, targetX, targetY, tx, ty);
    float dd = tx * tx + ty * ty;
    if (softness != 0)
        soften(softness * psx * (csx + 1) / 2, l1 + l2 * psx, tx, ty, dd);
    Bend bend;
    if (uniform) {
        l2 *= psx;
        float cosine;
        bend = bendUniform(l1, l2, tx, ty, dd, bendDir, cosine);
        if (cosine > 1 && stretch)
            sx *= (std::sqrt(dd) / (l1 + l2) - 1) * alpha + 1;
    } else {
        bend = bendNonUniform(l1, l2, psx, psy, tx, ty, dd, bendDir);
    }
    const float os = std::atan2(cy, cx) * sign;
    const float r1 = wrapDegrees((bend.parent - os) * kRadDeg + parentFlip - parent.arotation);
    parent.updateWorldTransform(px, py, parent.arotation + r1 * alpha, sx, parent.ascaleY, 0, 0);
    const float r2 = wrapDegrees(((bend.child + os) * kRadDeg - child.ashearX) * sign + childFlip - child.arotation);
    child.updateWorldTransform(cx, cy, child.arotation + r2 * alpha, child.ascaleX, child.ascaleY, child.ashearX,
                               child.ashearY);
}

TransformConstraint::TransformConstraint(const TransformConstraintData& d, Skeleton& skeleton)
    : data(d), bones(bonesOf(d.bones, skeleton)),
      target(d.target ? skeleton.getBones()[size_t(d.target->index)] : nullptr) {
    setToSetupPose();
}

void TransformConstraint::setToSetupPose() {
    rotateMix = data.rotateMix;
    translateMix = data.translateMix;
    scaleMix = data.scaleMix;
    shearMix = data.shearMix;
}

void TransformConstraint::apply() {
    if (!target)
        return;
    if (data.local) {
        if (data.relative)
            applyRelativeLocal();
        else
            applyAbsoluteLocal();
    } else {
        if (data.relative)
            applyRelativeWorld();
        else
            applyAbsoluteWorld();
    }
}

void TransformConstraint::applyAbsoluteWorld() {
    const Bone& t = *target;
    const float reflect = t.a * t.d - t.b * t.c > 0 ? kDegRad : -kDegRad;
    const float offsetRotation = data.offsetRotation * reflect, offsetShearY = data.offsetShearY * reflect;
    for (Bone* bone : bones) {
        bool modified = false;
        if (rotateMix != 0) {
            const float a = bone->a, b = bone->b, c = bone->c, d = bone->d;
            const float r = wrapRadians(std::atan2(t.c, t.a) - std::atan2(c, a) + offsetRotation) * rotateMix;
            const float cosR = std::cos(r), sinR = std::sin(r);
            bone->a = cosR * a - sinR * c;
            bone->b = cosR * b - sinR * d;
            bone->c = sinR * a + cosR * c;
            bone->d = sinR * b + cosR * d;
            modified = true;
        }
        if (translateMix != 0) {
            float tx, ty;
            t.localToWorld(data.offsetX, data.offsetY, tx, ty);
            bone->worldX += (tx - bone->worldX) * translateMix;
            bone->worldY += (ty - bone->worldY) * translateMix;
            modified = true;
        }
        if (scaleMix > 0) {
            float s = std::sqrt(bone->a * bone->a + bone->c * bone->c);
            if (s > 0.00001f)
                s = (s + (std::sqrt(t.a * t.a + t.c * t.c) - s + data.offsetScaleX) * scaleMix) / s;
            bone->a *= s;
            bone->c *= s;
            s = std::sqrt(bone->b * bone->b + bone->d * bone->d);
            if (s > 0.00001f)
                s = (s + (std::sqrt(t.b * t.b + t.d * t.d) - s + data.offsetScaleY) * scaleMix) / s;
            bone->b *= s;
            bone->d *= s;
            modified = true;
        }
        if (shearMix > 0) {
            const float b = bone->b, d = bone->d;
            const float by = std::atan2(d, b);
            float r = wrapRadians(std::atan2(t.d, t.b) - std::atan2(t.c, t.a) - (by - std::atan2(bone->c, bone->a)));
            r = by + (r + offsetShearY) * shearMix;
            const float s = std::sqrt(b * b + d * d);
            bone->b = std::cos(r) * s;
            bone->d = std::sin(r) * s;
            modified = true;
        }
        if (modified)
            bone->appliedValid = false;
    }
}

void TransformConstraint::applyRelativeWorld() {
    const Bone& t = *target;
    const float reflect = t.a * t.d - t.b * t.c > 0 ? kDegRad : -kDegRad;
    const float offsetRotation = data.offsetRotation * reflect, offsetShearY = data.offsetShearY * reflect;
    for (Bone* bone : bones) {
        if (rotateMix != 0) {
            const float a = bone->a, b = bone->b, c = bone->c, d = bone->d;
            const float r = wrapRadians(std::atan2(t.c, t.a) + offsetRotation) * rotateMix;
            const float cosR = std::cos(r), sinR = std::sin(r);
            bone->a = cosR * a - sinR * c;
            bone->b = cosR * b - sinR * d;
            bone->c = sinR * a + cosR * c;
            bone->d = sinR * b + cosR * d;
        }
        if (translateMix != 0) {
            float tx, ty;
            t.localToWorld(data.offsetX, data.offsetY, tx, ty);
            bone->worldX += tx * translateMix;
            bone->worldY += ty * translateMix;
        }
        if (scaleMix > 0) {
            float s = (std::sqrt(t.a * t.a + t.c * t.c) - 1 + data.offsetScaleX) * scaleMix + 1;
            bone->a *= s;
            bone->c *= s;
            s = (std::sqrt(t.b * t.b + t.d * t.d) - 1 + data.offsetScaleY) * scaleMix + 1;
            bone->b *= s;
            bone->d *= s;
        }
        if (shearMix > 0) {
            const float r0 = wrapRadians(std::atan2(t.d, t.b) - std::atan2(t.c, t.a));
            const float b = bone->b, d = bone->d;
            const float r = std::atan2(d, b) + (r0 - kPi / 2 + offsetShearY) * shearMix;
            const float s = std::sqrt(b * b + d * d);
            bone->b = std::cos(r) * s;
            bone->d = std::sin(r) * s;
        }
        bone->appliedValid = false;
    }
}

void TransformConstraint::applyAbsoluteLocal() {
    Bone& t = *target;
    if (!t.appliedValid)
        t.updateAppliedTransform();
    for (Bone* bone : bones) {
        if (!bone->appliedValid)
            bone->updateAppliedTransform();
        float rotation = bone->arotation;
        if (rotateMix != 0)
            rotation += wrapDegrees(t.arotation - rotation + data.offsetRotation) * rotateMix;
        float x = bone->ax, y = bone->ay;
        if (translateMix != 0) {
            x += (t.ax - x + data.offsetX) * translateMix;
            y += (t.ay - y + data.offsetY) * translateMix;
        }
        float scaleX = bone->ascaleX, scaleY = bone->ascaleY;
        if (scaleMix != 0) {
            scaleX += (t.ascaleX - scaleX + data.offsetScaleX) * scaleMix;
            scaleY += (t.ascaleY - scaleY + data.offsetScaleY) * scaleMix;
        }
        float shearY = bone->ashearY;
        if (shearMix != 0)
            shearY += wrapDegrees(t.ashearY - shearY + data.offsetShearY) * shearMix;
        bone->updateWorldTransform(x, y, rotation, scaleX, scaleY, bone->ashearX, shearY);
    }
}

void TransformConstraint::applyRelativeLocal() {
    Bone& t = *target;
    if (!t.appliedValid)
        t.updateAppliedTransform();
    for (Bone* bone : bones) {
        if (!bone->appliedValid)
            bone->updateAppliedTransform();
        const float rotation = bone->arotation + (t.arotation + data.offsetRotation) * rotateMix;
        const float x = bone->ax + (t.ax + data.offsetX) * translateMix;
        const float y = bone->ay + (t.ay + data.offsetY) * translateMix;
        const float scaleX = bone->ascaleX * ((t.ascaleX - 1 + data.offsetScaleX) * scaleMix + 1);
        const float scaleY = bone->ascaleY * ((t.ascaleY - 1 + data.offsetScaleY) * scaleMix + 1);
        const float shearY = bone->ashearY + (t.ashearY + data.offsetShearY) * shearMix;
        bone->updateWorldTransform(x, y, rotation, scaleX, scaleY, bone->ashearX, shearY);
    }
}

}  // namespace spine
