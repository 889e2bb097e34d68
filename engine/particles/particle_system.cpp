/*
 * Simulates and draws an emitter whose particles sit packed at the front of one fixed array, while
 * a linked list through the same records keeps the drawing order. Each update with a non-zero step
 * ages and moves the living particles, retires the expired ones, emits new ones for the time that
 * passed and then reports the end once nothing is left. New records go through spawnParticle,
 * which seeds, links and counts them before the init callback runs. Callbacks may re-enter the
 * emitter, so a step holds a reference to it and a resize waits until the outermost step ends.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/render/std_renderer.h"
#include "engine/scene/draw/material.h"

namespace engine {
namespace {

constexpr float kTwoPi = 6.2831855f;
// Added to the upper start frame so that truncation gives each whole frame a nearly equal share: 0
// to 3 draws from 0 up to 3.9999, which shows frames 0, 1, 2 and 3.
constexpr float kFrameStartSpan = 0.9999f;

bool validBufferSize(uint32_t size) { return size >= 1 && size <= ParticleSystem::kMaxBufferSize; }

// A position along a list of `n` entries brought into [0, n - 1]: scripts
// can move a particle's life or size offset anywhere, and the size
// variation has no bound. Not-a-number reads as the first entry.
float clampToList(float position, size_t n) {
    // The list must hold an entry: with n at 0 the subtraction would wrap to a huge number.
    const float last = static_cast<float>(n - 1);
    if (!(position > 0.0f))
        return 0.0f;
    return position < last ? position : last;
}

// The two neighbouring entries of a list position and the weight of the second.
struct ListStep {
    size_t i;
    size_t k;
    float f;
};

ListStep stepAt(float position, size_t n) {
    const float s = clampToList(position, n);
    const size_t i = static_cast<size_t>(s);
    // At the last entry the second neighbour is the entry itself, so nothing is read past the end.
    // With three entries, 1.25 gives entries 1 and 2 with weight 0.25; 5 is clamped and gives 2, 2
    // and 0.
    return {i, i + 1 < n ? i + 1 : i, s - static_cast<float>(i)};
}

uint8_t channelBetween(uint8_t from, uint8_t to, float f) {
    return static_cast<uint8_t>(static_cast<int>(from + (static_cast<int>(to) - static_cast<int>(from)) * f));
}

}  // namespace

// Counts the steps under way; the outermost one's end carries out a resize
// that a callback asked for meanwhile.
class ParticleSystem::BusyScope {
public:
    explicit BusyScope(ParticleSystem& system) : _system(system) { ++_system._busy; }
    ~BusyScope() {
        if (--_system._busy > 0 || !_system._pendingBufferSize)
            return;
        const uint32_t size = _system._pendingBufferSize;
        // Cleared first, so that the request is tried once even if the allocation throws.
        _system._pendingBufferSize = 0;
        try {
            _system.allocateStore(size);
            _system.reset();
        } catch (const std::exception& error) {
            // The store is gone (capacity 0): the emitter stays empty.
            log::error(std::string("particle store: ") + error.what());
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    ParticleSystem& _system;
};

ParticleSystem::ParticleSystem(uint32_t size) {
    if (!validBufferSize(size))
        throw std::logic_error("Invalid ParticleSystem size.");
    allocateStore(size);
}

// The emitter's settings only: no particles, no callbacks, no frame (so a
// clone draws nothing until it gets one), no frame list or frame ranges, no
// auto-destroy, and the actor's own properties at their defaults.
ParticleSystem::ParticleSystem(const ParticleSystem& source)
    : VStyleActor(),
      _active(source._active),
      _insertMode(source._insertMode),
      _emissionRate(source._emissionRate),
      _psPosition(source._psPosition),
      _previousPsPosition(source._previousPsPosition),
      _areaDistribution(source._areaDistribution),
      _areaExtent(source._areaExtent),
      _areaAngle(source._areaAngle),
      _directionFromCenter(source._directionFromCenter),
      _emitterLifetime(source._emitterLifetime),
      _emitterLife(source._emitterLifetime),
      _particleLifetime(source._particleLifetime),
      _direction(source._direction),
      _spread(source._spread),
      _speed(source._speed),
      _linearAccelerationX(source._linearAccelerationX),
      _linearAccelerationY(source._linearAccelerationY),
      _radialAcceleration(source._radialAcceleration),
      _tangentialAcceleration(source._tangentialAcceleration),
      _linearDamping(source._linearDamping),
      _sizes(source._sizes),
      _sizeVariation(source._sizeVariation),
      _rotation(source._rotation),
      _spinStart(source._spinStart),
      _spinEnd(source._spinEnd),
      _spinVariation(source._spinVariation),
      _offset(source._offset),
      _colors(source._colors),
      _relativeRotation(source._relativeRotation),
      _random(source._random) {
    const uint32_t size = source.getBufferSize();
    if (!validBufferSize(size))
        throw std::logic_error("Invalid buffer size");
    allocateStore(size);
}

ParticleSystem::~ParticleSystem() = default;

intrusive_ptr<ParticleSystem> ParticleSystem::cloneEmitter() const {
    return intrusive_ptr<ParticleSystem>(new ParticleSystem(*this));
}

void ParticleSystem::allocateStore(uint32_t size) {
    // The old records go before new ones are requested, so both never exist together. The capacity
    // stays 0 until the new array is there, which leaves a consistent empty emitter on failure.
    _store.reset();
    _head = _tail = nullptr;
    _count = 0;
    _bufferSize = 0;
    try {
        _store.reset(new Particle[size]);
    } catch (const std::bad_alloc&) {
        throw std::logic_error("Out of memory");
    }
    _bufferSize = size;
}

// ---- the picture ----

// The animation handed over supplies the particles' frames, also when its
// frames were copied from another animation (and still name that one).
void ParticleSystem::setAnimFrame(const ResAnim* resAnim) {
    if (!resAnim || resAnim->getFramesCount() == 0) {
        setAnimFrame(ResAnim::emptyFrame());
        return;
    }
    AnimationFrame frame = resAnim->getFrame(0);
    frame.setResAnim(const_cast<ResAnim*>(resAnim));
    setAnimFrame(frame);
}

void ParticleSystem::setAnimFrame(const AnimationFrame& frame) {
    _frameAnim = frame.getResAnim();
    _frame = frame;
}

// ---- settings ----

void ParticleSystem::setBufferSize(uint32_t size) {
    if (!validBufferSize(size))
        throw std::logic_error("Invalid buffer size");
    if (_busy) {
        // The running step still walks the old store: it goes when the step ends.
        _pendingBufferSize = size;
        // Empties the emitter at once; the waiting size also stops emit and emitOverStep from
        // spawning into the old store. A second request before the step ends replaces the first.
        reset();
        return;
    }
    allocateStore(size);
    reset();
}

void ParticleSystem::setEmissionRate(float rate) {
    if (rate < 0)
        throw std::logic_error("Invalid emission rate");
    _emissionRate = rate;
    // Time saved up at a slow rate must not burst out at a fast one: 0.9 s gathered at rate 1 is
    // cut to 0.01 s by a new rate of 100, instead of releasing about 89 particles.
    _emitAccumulator = std::min(_emitAccumulator, 1.0f / rate);
}

void ParticleSystem::setEmitterLifetime(float seconds) {
    _emitterLifetime = seconds;
    // A new lifetime also starts a full run and lifts a pause. A value of -1 never runs out, as
    // emitOverStep checks.
    _emitterLife = seconds;
    _paused = false;
}

void ParticleSystem::setParticleLifetime(float min, float max) {
    _particleLifetime.min = min;
    _particleLifetime.max = max == 0 ? min : max;
}

void ParticleSystem::getParticleLifetime(float& min, float& max) const {
    min = _particleLifetime.min;
    max = _particleLifetime.max;
}

void ParticleSystem::setPsPosition(float x, float y) {
    _psPosition = Vector2(x, y);
    // Both ends of the path jump together, so no particles are spread between the old place and
    // the new one.
    _previousPsPosition = _psPosition;
}

// Leaves the previous position behind, so the next update spreads its emission along the path
// between the two.
void ParticleSystem::moveTo(float x, float y) { _psPosition = Vector2(x, y); }

void ParticleSystem::setEmissionArea(AreaSpreadDistribution distribution, float x, float y, float angle,
                                     bool directionFromCenter) {
    _areaDistribution = distribution;
    _areaExtent = Vector2(x, y);
    _areaAngle = angle;
    _directionFromCenter = directionFromCenter;
}

void ParticleSystem::setSpeed(float min, float max) { _speed = {min, max}; }
void ParticleSystem::getSpeed(float& min, float& max) const {
    min = _speed.min;
    max = _speed.max;
}

void ParticleSystem::setLinearAcceleration(float xmin, float ymin, float xmax, float ymax) {
    _linearAccelerationX = {xmin, xmax};
    _linearAccelerationY = {ymin, ymax};
}
void ParticleSystem::getLinearAcceleration(Vector2& min, Vector2& max) const {
    min = Vector2(_linearAccelerationX.min, _linearAccelerationY.min);
    max = Vector2(_linearAccelerationX.max, _linearAccelerationY.max);
}

void ParticleSystem::setRadialAcceleration(float min, float max) { _radialAcceleration = {min, max}; }
void ParticleSystem::getRadialAcceleration(float& min, float& max) const {
    min = _radialAcceleration.min;
    max = _radialAcceleration.max;
}

void ParticleSystem::setTangentialAcceleration(float min, float max) { _tangentialAcceleration = {min, max}; }
void ParticleSystem::getTangentialAcceleration(float& min, float& max) const {
    min = _tangentialAcceleration.min;
    max = _tangentialAcceleration.max;
}

void ParticleSystem::setLinearDamping(float min, float max) { _linearDamping = {min, max}; }
void ParticleSystem::getLinearDamping(float& min, float& max) const {
    min = _linearDamping.min;
    max = _linearDamping.max;
}

void ParticleSystem::setSize(float size) { _sizes.assign(1, size); }

void ParticleSystem::setSizes(const std::vector<float>& sizes) {
    // The list keeps at least one entry, because seeding and the list steps subtract one from its
    // length.
    if (sizes.empty())
        _sizes.assign(1, 1.0f);
    else
        _sizes = sizes;
}

void ParticleSystem::setRotation(float min, float max) { _rotation = {min, max}; }
void ParticleSystem::getRotation(float& min, float& max) const {
    min = _rotation.min;
    max = _rotation.max;
}

void ParticleSystem::setSpin(float start, float end) {
    _spinStart = start;
    _spinEnd = end;
}
void ParticleSystem::getSpin(float& start, float& end) const {
    start = _spinStart;
    end = _spinEnd;
}

void ParticleSystem::setColors(const std::vector<Color>& colors) {
    if (colors.empty())
        _colors.assign(1, Color::black());
    else
        _colors = colors;
}

void ParticleSystem::setAnimFrameStart(float min, float max) { _animFrameStart = {min, max + kFrameStartSpan}; }
void ParticleSystem::getAnimFrameStart(float& min, float& max) const {
    min = _animFrameStart.min;
    max = _animFrameStart.max;
}

void ParticleSystem::setAnimFramesSpeed(float min, float max) { _animSpeed = {min, max}; }
void ParticleSystem::getAnimFramesSpeed(float& min, float& max) const {
    min = _animSpeed.min;
    max = _animSpeed.max;
}

void ParticleSystem::setOnInitParticle(InitCallback callback) {
    // Shared so that spawnParticle can keep the function alive while it runs, even if it replaces
    // itself. An empty function is stored as null, which switches the call off.
    _onInitParticle = callback ? std::make_shared<const InitCallback>(std::move(callback)) : nullptr;
}

void ParticleSystem::setOnFinish(FinishCallback callback) {
    _onFinish = callback ? std::make_shared<const FinishCallback>(std::move(callback)) : nullptr;
}

// ---- control ----

void ParticleSystem::stop() {
    // Ends emission only: later updates still move and retire the living particles, and
    // finishIfDone waits for the last of them.
    _active = false;
    _paused = false;
    _emitterLife = _emitterLifetime;
    _emitAccumulator = 0;
}

void ParticleSystem::reset() {
    if (!_store)
        return;
    _head = _tail = nullptr;
    _count = 0;
    _emitterLife = _emitterLifetime;
    _paused = false;
    _emitAccumulator = 0;
}

void ParticleSystem::emit(uint32_t n) {
    if (!_active || !_store)
        return;
    // Declared before the scope and so destroyed after it: the scope's destructor still uses the
    // emitter, even if a callback dropped the last other reference.
    const intrusive_ptr<ParticleSystem> held(this);
    BusyScope busy(*this);
    const uint32_t room = _bufferSize - _count;
    for (uint32_t i = 0, todo = std::min(n, room); i < todo; ++i) {
        // Checked on each turn, because the init callback may itself emit and use up the room, or
        // ask for a resize.
        if (_pendingBufferSize || _count >= _bufferSize)
            break;
        spawnParticle(1.0f);
    }
}

void ParticleSystem::destroy() {
    _onFinish.reset();
    _onInitParticle.reset();
    VStyleActor::destroy();
}

// ---- seeding ----

float ParticleSystem::draw(const Range& range) {
    // A number in [0, 1) leads from min up towards max; a range of equal ends still uses one
    // number up.
    return range.min + static_cast<float>(_random->real()) * (range.max - range.min);
}

// Draws its numbers in a fixed order, so moving lines changes what a seeded or scripted source
// produces. The weight t runs from the previous emitter position at 0 to the current one at 1.
void ParticleSystem::seedParticle(Particle& p, float t) {
    const Vector2 spawn(_previousPsPosition.x + (_psPosition.x - _previousPsPosition.x) * t,
                        _previousPsPosition.y + (_psPosition.y - _previousPsPosition.y) * t);

    p.lifetime = _particleLifetime.min == _particleLifetime.max ? _particleLifetime.min : draw(_particleLifetime);
    p.life = p.lifetime;
    p.position = spawn;

    // The spread is centred on the direction: direction 0 and spread 1 give angles from -0.5 to
    // 0.5 radians.
    float theta = draw({_direction - _spread / 2, _direction + _spread / 2});

    const float w = _areaExtent.x;
    const float h = _areaExtent.y;
    const float cosArea = std::cos(_areaAngle);
    const float sinArea = std::sin(_areaAngle);
    float x = 0;
    float y = 0;
    bool offset = true;
    switch (_areaDistribution) {
    case AreaSpreadDistribution::Uniform: {
        const float u1 = static_cast<float>(_random->real());
        const float u2 = static_cast<float>(_random->real());
        x = u1 * 2 * w - w;
        y = u2 * 2 * h - h;
        break;
    }
    case AreaSpreadDistribution::Normal: {
        const double u1 = _random->real();
        const double u2 = _random->real();
        // 1 - u in double: never 0, so the logarithm stays finite.
        const float r = std::sqrt(-2.0f * std::log(static_cast<float>(1.0 - u1)));
        // The Box-Muller transform: the radius above and this angle turn two uniform numbers into
        // two independent normal ones, with the extents as standard deviations.
        const float phi = kTwoPi * static_cast<float>(1.0 - u2);
        x = w * r * static_cast<float>(std::sin(static_cast<double>(phi)));
        y = h * r * static_cast<float>(std::cos(static_cast<double>(phi)));
        break;
    }
    case AreaSpreadDistribution::Ellipse: {
        const float a = 2 * static_cast<float>(_random->real()) - 1;
        const float b = 2 * static_cast<float>(_random->real()) - 1;
        // Maps the square onto the ellipse: at the corner a = b = 1 both roots are about 0.707,
        // which lands on the rim rather than outside it.
        x = w * a * std::sqrt(1 - b * b / 2);
        y = h * b * std::sqrt(1 - a * a / 2);
        break;
    }
    case AreaSpreadDistribution::BorderEllipse: {
        const float phi = static_cast<float>(_random->real()) * kTwoPi;
        x = w * std::cos(phi);
        y = h * std::sin(phi);
        break;
    }
    case AreaSpreadDistribution::BorderRectangle: {
        // Uniform along the perimeter: bottom, left, right, top edge.
        const float s = static_cast<float>(_random->real()) * 4 * (w + h) - 2 * (w + h);
        // With w = 3 and h = 1, s runs from -8 to 8: below -2 is the edge y = -1, up to 0 the edge
        // x = -3, up to 2 the edge x = 3, and the rest y = 1.
        if (s < -2 * h) {
            x = s + 2 * h + w;
            y = -h;
        } else if (s < 0) {
            x = -w;
            y = s + h;
        } else if (s < 2 * h) {
            x = w;
            y = s - h;
        } else {
            x = s - 2 * h - w;
            y = h;
        }
        break;
    }
    default:
        offset = false;
        break;
    }
    if (offset) {
        p.position.x += x * cosArea - y * sinArea;
        p.position.y += x * sinArea + y * cosArea;
    }
    // The spread then opens around the outward direction. Without an area both differences are 0,
    // so the arc tangent is 0 and the angle stays as drawn.
    if (_directionFromCenter)
        theta += static_cast<float>(std::atan2(static_cast<double>(p.position.y - spawn.y),
                                               static_cast<double>(p.position.x - spawn.x)));
    // The centre of the area, not the place within it: moveParticle measures the radial and
    // tangential directions from here.
    p.origin = spawn;

    const float speed = draw(_speed);
    p.velocity = Vector2(std::cos(theta) * speed, std::sin(theta) * speed);

    p.linearAcceleration.x = draw(_linearAccelerationX);
    p.linearAcceleration.y = draw(_linearAccelerationY);
    p.radialAcceleration = draw(_radialAcceleration);
    p.tangentialAcceleration = draw(_tangentialAcceleration);
    p.linearDamping = draw(_linearDamping);

    p.sizeOffset = static_cast<float>(_random->real()) * _sizeVariation;
    // A particle walks the size list from sizeOffset to sizeOffset + sizeSpan. With variation 0.5
    // and draws 0.4 and 0.6 that is 0.2 to 0.7; with variation 0 it is the whole list.
    p.sizeSpan = (1 - static_cast<float>(_random->real()) * _sizeVariation) - p.sizeOffset;
    const float first = std::trunc(p.sizeOffset - 0.5f) * static_cast<float>(_sizes.size() - 1);
    p.size = _sizes[static_cast<size_t>(clampToList(first, _sizes.size()))];

    const float S = _spinStart;
    const float E = _spinEnd;
    const float V = _spinVariation;
    const float us = static_cast<float>(_random->real());
    // The start varies by a share of the end value, and the end by a share of the start: S = 2, E
    // = 4 and V = 0.5 give starts from 1 to 3 and ends from 3.5 to 4.5.
    p.spinStart = us * (S + E * V / 2) + (1 - us) * (S - E * V / 2);
    const float ue = static_cast<float>(_random->real());
    p.spinEnd = ue * (E + S * V / 2) + (1 - ue) * (E - S * V / 2);

    p.rotation = draw(_rotation);
    // rotation is kept apart from angle, so the heading added below is not summed up step after
    // step.
    p.angle = p.rotation;
    if (_relativeRotation)
        p.angle += std::atan2(p.velocity.y, p.velocity.x);

    p.color = _colors.front();

    p.animFrame = _animFrameStart.min < _animFrameStart.max ? draw(_animFrameStart) : _animFrameStart.min;
    p.animSpeed = _animSpeed.min < _animSpeed.max ? draw(_animSpeed) : _animSpeed.min;
}

// The record is linked and counted before onInitParticle sees it, so that
// whatever the callback does (emit more, reset, resize) finds a consistent
// store: a nested spawn takes the next record, a reset discards this one.
void ParticleSystem::spawnParticle(float t) {
    // The callers make sure that _count is below _bufferSize; the first free record directly
    // follows the living ones.
    Particle* p = _store.get() + _count;
    seedParticle(*p, t);
    switch (_insertMode) {
    case InsertMode::Bottom:
        linkAtHead(p);
        break;
    case InsertMode::Random:
        linkAtRandom(p);
        break;
    default:
        linkAtTail(p);
        break;
    }
    ++_count;
    if (_onInitParticle) {
        // The copy keeps the function alive during the call. Nothing may rely on p afterwards, as
        // the callback may have reset the emitter.
        const std::shared_ptr<const InitCallback> callback = _onInitParticle;
        (*callback)(this, p);
    }
}

void ParticleSystem::linkAtTail(Particle* p) {
    p->next = nullptr;
    p->prev = _tail;
    if (_tail)
        _tail->next = p;
    else
        _head = p;
    _tail = p;
}

void ParticleSystem::linkAtHead(Particle* p) {
    p->prev = nullptr;
    p->next = _head;
    if (_head)
        _head->prev = p;
    else
        _tail = p;
    _head = p;
}

void ParticleSystem::linkAtRandom(Particle* p) {
    // Picks one of _count + 1 places: with three particles, 0, 1 and 2 mean after that record and
    // 3 means the head. An empty list gives 0, which also goes to the head.
    const int32_t k = _random->integer(0, static_cast<int32_t>(_count));
    if (k >= static_cast<int32_t>(_count) || k < 0) {
        linkAtHead(p);
        return;
    }
    Particle* after = _store.get() + k;
    p->prev = after;
    p->next = after->next;
    if (after->next)
        after->next->prev = p;
    else
        _tail = p;
    after->next = p;
}

void ParticleSystem::unlink(Particle* p) {
    if (p->prev)
        p->prev->next = p->next;
    else
        _head = p->next;
    if (p->next)
        p->next->prev = p->prev;
    else
        _tail = p->prev;
}

// Removes p and returns the particle to visit next. The last record moves into the gap to keep the
// store packed, but holds its place in the list and therefore in the drawing order.
ParticleSystem::Particle* ParticleSystem::retireParticle(Particle* p) {
    Particle* following = p->next;
    // Unlinked before the copy: if last was p's neighbour, its links no longer name p when they
    // are copied.
    unlink(p);
    Particle* last = _store.get() + _count - 1;
    if (p != last) {
        *p = *last;
        if (p->prev)
            p->prev->next = p;
        else
            _head = p;
        if (p->next)
            p->next->prev = p;
        else
            _tail = p;
        // The next particle has just moved into p's slot; its old address is now outside the
        // living records.
        if (following == last)
            following = p;
    }
    --_count;
    return following;
}

// ---- the step ----

namespace {

// What every particle's step reads of the emitter, read once per update
// rather than once per particle (a particle's colour is bytes, whose stores
// the compiler must assume may change any of the emitter's members).
struct StepLists {
    const float* sizes;
    size_t sizeCount;
    const Color* colors;
    size_t colorCount;
    size_t frames;
    bool relativeRotation;
};

float sizeAt(const StepLists& lists, float position) {
    const size_t n = lists.sizeCount;
    if (n == 1)
        return lists.sizes[0];
    // Sizes 1, 2 and 4 at position 0.75 give list position 1.5, halfway between 2 and 4: a size of
    // 3.
    const ListStep step = stepAt(position * static_cast<float>(n - 1), n);
    return lists.sizes[step.i] * (1 - step.f) + lists.sizes[step.k] * step.f;
}

Color colorAt(const StepLists& lists, float t) {
    const size_t m = lists.colorCount;
    if (m == 1)
        return lists.colors[0];
    const ListStep step = stepAt(t * static_cast<float>(m - 1), m);
    const Color& a = lists.colors[step.i];
    const Color& b = lists.colors[step.k];
    return Color(channelBetween(a.r(), b.r(), step.f), channelBetween(a.g(), b.g(), step.f),
                 channelBetween(a.b(), b.b(), step.f), channelBetween(a.a(), b.a(), step.f));
}

void moveParticle(ParticleSystem::Particle& p, float dt, const StepLists& lists) {
    const Vector2 d(p.position.x - p.origin.x, p.position.y - p.origin.y);
    float ax;
    float ay;
    if (p.radialAcceleration == 0 && p.tangentialAcceleration == 0) {
        // Zero times the unit direction is the zero of the same sign as
        // zero times the offset itself, and not-a-number where the unit
        // direction is: the same sums without the square root and divisions.
        ax = p.linearAcceleration.x + p.radialAcceleration * d.x - p.tangentialAcceleration * d.y;
        ay = p.linearAcceleration.y + p.radialAcceleration * d.y + p.tangentialAcceleration * d.x;
    } else {
        Vector2 unit = d;
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // On the origin itself there is no direction: the zero vector stays, avoiding a division
        // by zero.
        if (length > 0)
            unit = Vector2(d.x / length, d.y / length);
        ax = p.linearAcceleration.x + p.radialAcceleration * unit.x - p.tangentialAcceleration * unit.y;
        ay = p.linearAcceleration.y + p.radialAcceleration * unit.y + p.tangentialAcceleration * unit.x;
    }
    if (p.linearDamping == 0) {
        // 1 / (1 + 0 * dt) is exactly 1 for every finite step.
        p.velocity.x = p.velocity.x + ax * dt;
        p.velocity.y = p.velocity.y + ay * dt;
    } else {
        // Damping 2 over 0.5 s halves the velocity; the factor stays above 0, so positive damping
        // slows a particle but cannot reverse it.
        const float damping = 1 / (1 + p.linearDamping * dt);
        p.velocity.x = (p.velocity.x + ax * dt) * damping;
        p.velocity.y = (p.velocity.y + ay * dt) * damping;
    }
    p.position.x += p.velocity.x * dt;
    p.position.y += p.velocity.y * dt;

    // The share of life used: with 0.5 s left of 2 it is 0.75. doUpdate has already retired
    // particles with no life left.
    const float t = 1 - p.life / p.lifetime;
    p.rotation += (p.spinStart * (1 - t) + p.spinEnd * t) * dt;
    p.angle = p.rotation;
    if (lists.relativeRotation)
        p.angle += std::atan2(p.velocity.y, p.velocity.x);
    p.size = sizeAt(lists, p.sizeOffset + p.sizeSpan * t);
    p.color = colorAt(lists, t);

    if (lists.frames > 1) {
        p.animFrame += p.animSpeed * dt;
        const float count = static_cast<float>(lists.frames);
        // With four frames 4.25 wraps to 0.25, keeping the fraction so the pace stays even.
        if (p.animFrame >= count)
            p.animFrame = std::fmod(p.animFrame, count);
    }
}

}  // namespace

void ParticleSystem::emitOverStep(float dt) {
    const float period = _emissionRate > 0 ? 1 / _emissionRate : std::numeric_limits<float>::infinity();
    _emitAccumulator += dt;
    // The scale for placing this step's particles along the emitter's path. At a period of 0.1
    // with 0.35 gathered, first is 0.25 and the loop spawns at t = 0, 0.4 and 0.8, leaving 0.05
    // for the next step.
    const float first = _emitAccumulator - period;
    while (_emitAccumulator > period) {
        if (_count >= _bufferSize || _pendingBufferSize) {
            // No room: the whole periods left drain at once.
            _emitAccumulator = std::fmod(_emitAccumulator, period);
            // Keeps the accumulator above 0 and at most one period, as the plain loop leaves it.
            if (_emitAccumulator <= 0)
                _emitAccumulator += period;
            break;
        }
        const float t = 1 - (_emitAccumulator - period) / first;
        spawnParticle(t);
        const float left = _emitAccumulator - period;
        if (left == _emitAccumulator) {
            // A period below the accumulator's precision would never drain
            // it: the rest of the room fills now.
            while (_active && _count < _bufferSize && !_pendingBufferSize)
                spawnParticle(t);
            _emitAccumulator = 0;
            break;
        }
        _emitAccumulator = left;
    }
    _emitterLife -= dt;
    if (_emitterLifetime != -1 && _emitterLife < 0)
        stop();
}

void ParticleSystem::finishIfDone(bool busy) {
    // busy tells whether the emitter had particles or was active before this step, so an idle
    // emitter does not report its end again at every update.
    if (!busy || _count != 0 || _active)
        return;
    if (_onFinish) {
        // The callback may replace itself or call destroy, which drops _onFinish; the copy
        // outlives the call.
        const std::shared_ptr<const FinishCallback> callback = _onFinish;
        (*callback)(this);
    }
    if (_autoDestroy)
        destroy();
}

void ParticleSystem::doUpdate(const UpdateState& state) {
    if (!_store || state.dt == 0)
        return;
    const intrusive_ptr<ParticleSystem> held(this);
    BusyScope scope(*this);
    const float dt = static_cast<float>(state.dt) * 0.001f;
    const bool busy = _count > 0 || _active;

    // These pointers into the emitter's lists serve only the loop below, which runs no callback;
    // emission, whose callbacks may change the lists, comes after it.
    const StepLists lists{_sizes.data(), _sizes.size(), _colors.data(), _colors.size(), _animFrames.size(),
                          _relativeRotation};
    Particle* p = _head;
    while (p) {
        p->life -= dt;
        if (p->life <= 0) {
            p = retireParticle(p);
            continue;
        }
        moveParticle(*p, dt, lists);
        p = p->next;
    }

    // After the moving loop, so particles born in this step are not aged or moved until the next.
    if (_active)
        emitOverStep(dt);
    finishIfDone(busy);
    _previousPsPosition = _psPosition;
}

// ---- drawing ----

void ParticleSystem::doRender(const RenderState& state) {
    if (_count == 0 || !_store || !_head)
        return;
    Material* material = state.material;
    if (!material)
        return;
    Material::setCurrent(material);
    STDRenderer* renderer = material->getRenderer();
    if (!_frame.getBaseTexture() || !renderer)
        return;
    renderer->setBlendMode(getBlendMode());
    renderer->setTextures(_frame.getBaseTexture(), _frame.getAlphaTexture(), _frame.isPremultiplied());

    // Without its animation the frame is drawn as it is, for every particle.
    const ResAnim* anim = _frameAnim.get();
    const int frames = anim ? anim->getFramesCount() : 0;
    const AnimationFrame* shown = &_frame;
    const AffineTransform& parent = state.transform;
    const Vector2 offset = _offset;
    const uint8_t stateAlpha = state.alpha;
    for (const Particle* p = _head; p; p = p->next) {
        if (anim) {
            const float position = p->animFrame;
            // Not-a-number and positions too large for 16 bits fail this test before the cast;
            // values between -1 and 0 truncate to frame 0.
            if (!(position > -1.0f && position < 65536.0f))
                continue;
            const uint16_t j = static_cast<uint16_t>(static_cast<int32_t>(position));
            if (j >= frames)
                continue;
            shown = &anim->getFrame(j);
            // Frames of one animation normally share the texture; one that
            // does not is drawn with its own.
            if (shown->getBaseTexture() != renderer->getBaseTexture() && shown->getBaseTexture())
                renderer->setTextures(shown->getBaseTexture(), shown->getAlphaTexture(), shown->isPremultiplied());
        }
        // At an angle of 0 the cosine is 1 and the sine the angle itself,
        // its sign kept: what the functions give, without calling them.
        const float angle = p->angle;
        const float c = angle == 0 ? 1.0f : std::cos(angle);
        const float s = angle == 0 ? angle : std::sin(angle);
        const float k = p->size;
        AffineTransform local(k * c, k * s, -k * s, k * c, 0, 0);
        // Puts the offset point on the particle's position, so turning and scaling happen about
        // it. With offset (8, 8), size 1 and angle 0, the translation is the position minus 8 on
        // each axis.
        local.x = p->position.x - (local.a * offset.x + local.c * offset.y);
        local.y = p->position.y - (local.b * offset.x + local.d * offset.y);
        renderer->setTransform(AffineTransform::combine(parent, local));

        // Premultiplied whatever the blend mode: once, here.
        const uint8_t alpha = multiplyChannel(p->color.a(), stateAlpha);
        renderer->addPackedQuad(p->color.withAlpha(alpha).premultiplied().vertexWord(), shown->getSrcRect(),
                                shown->getDestRect());
    }
    if (shown != &_frame) {
        // The last frame picked becomes the emitter's own, so the next render first sets that
        // frame's textures. _frameAnim is left alone and still chooses the animation.
        const AnimationFrame last = *shown;
        _frame = last;
    }
}

}  // namespace engine
