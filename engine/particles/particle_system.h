#pragma once
// The particle emitter: a styled actor that spawns particles at an emission
// rate from its emitter point, spread over an emission area, moves them each
// frame under linear, radial and tangential acceleration with damping, walks
// each through a list of sizes and colours over its life, spins it, can
// cycle it through the frames of an animation, and draws every live particle
// as one textured quad of the engine batch.
//
// Particles live in the actor's local space: moving the actor moves them
// all; moving the emitter point (moveTo, setPsPosition) moves where new ones
// appear. The store is allocated once per capacity; its first `count`
// records are exactly the live particles, and the draw order lives in their
// links. Main thread only.
//
// Callbacks may change the emitter they are called from: a resize asked for
// while the emitter updates or seeds is carried out when that step ends (the
// store under the running step stays where it is), a reset discards the
// particles, and the emitter is held for the call, so a callback that drops
// the last reference to it frees nothing under the step.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/particles/particle_names.h"
#include "engine/particles/particle_random.h"
#include "engine/res/animation_frame.h"
#include "engine/res/res_anim.h"
#include "engine/scene/actors/vstyle_actor.h"

namespace engine {

class ParticleSystem : public VStyleActor {
public:
    using AreaSpreadDistribution = engine::AreaSpreadDistribution;
    using InsertMode = engine::InsertMode;

    static constexpr uint32_t kMaxBufferSize = 20000;

    // One particle. Angles in radians, times in seconds, distances in the
    // actor's local units.
    struct Particle {
        Particle* prev = nullptr;  // draw list: null at the head
        Particle* next = nullptr;  // null at the tail
        float lifetime = 0;
        float life = 0;  // dies at 0 or below
        Vector2 position;
        Vector2 origin;  // emitter point at spawn: the centre of radial and tangential acceleration
        Vector2 velocity;
        Vector2 linearAcceleration;
        float radialAcceleration = 0;
        float tangentialAcceleration = 0;
        float linearDamping = 0;
        float size = 1;
        float sizeOffset = 0;  // where in the size list the particle starts (0..1)
        float sizeSpan = 0;    // how far through the list it travels over its life
        float rotation = 0;
        float angle = 0;  // drawn angle
        float spinStart = 0;
        float spinEnd = 0;
        Color color;
        float animFrame = 0;  // the integer part is the frame number
        float animSpeed = 0;  // frames per second
    };

    using FinishCallback = std::function<void(ParticleSystem*)>;
    using InitCallback = std::function<void(ParticleSystem*, Particle*)>;

    // Capacity 1 to 20000, else std::logic_error "Invalid ParticleSystem size.".
    explicit ParticleSystem(uint32_t size);
    ~ParticleSystem() override;

    // The emitter's settings on a new actor (see the .cpp for what a clone
    // leaves out: particles, callbacks, the frame and its ranges).
    intrusive_ptr<ParticleSystem> cloneEmitter() const;

    // ---- the picture ----
    // Frame 0 of the animation (its empty frame when it has none); the
    // particles' frame numbers then index this animation's frames.
    void setAnimFrame(const ResAnim* resAnim);
    void setAnimFrame(const AnimationFrame& frame);
    const AnimationFrame& getAnimFrame() const { return _frame; }

    // ---- settings ----
    // 1 to 20000, else std::logic_error "Invalid buffer size" and nothing
    // changes; discards every particle.
    void setBufferSize(uint32_t size);
    uint32_t getBufferSize() const { return _pendingBufferSize ? _pendingBufferSize : _bufferSize; }
    void setInsertMode(InsertMode mode) { _insertMode = mode; }
    InsertMode getInsertMode() const { return _insertMode; }
    // Negative: std::logic_error "Invalid emission rate", nothing changes.
    void setEmissionRate(float rate);
    float getEmissionRate() const { return _emissionRate; }
    void setEmitterLifetime(float seconds);
    float getEmitterLifetime() const { return _emitterLifetime; }
    // A max of exactly 0 stores min as max.
    void setParticleLifetime(float min, float max);
    void getParticleLifetime(float& min, float& max) const;
    // Moves the emitter point and its previous point: no streak.
    void setPsPosition(float x, float y);
    // Moves the emitter point only: the next update spreads its emission
    // along the way from the previous point.
    void moveTo(float x, float y);
    void moveTo(const Vector2& position) { moveTo(position.x, position.y); }
    const Vector2& getPsPosition() const { return _psPosition; }
    void setEmissionArea(AreaSpreadDistribution distribution, float x, float y, float angle, bool directionFromCenter);
    AreaSpreadDistribution getAreaDistribution() const { return _areaDistribution; }
    const Vector2& getAreaExtent() const { return _areaExtent; }
    float getAreaAngle() const { return _areaAngle; }
    bool isDirectionFromCenter() const { return _directionFromCenter; }
    void setDirection(float radians) { _direction = radians; }
    float getDirection() const { return _direction; }
    void setSpread(float radians) { _spread = radians; }
    float getSpread() const { return _spread; }
    void setSpeed(float speed) { setSpeed(speed, speed); }
    void setSpeed(float min, float max);
    void getSpeed(float& min, float& max) const;
    void setLinearAcceleration(float x, float y) { setLinearAcceleration(x, y, x, y); }
    void setLinearAcceleration(float xmin, float ymin, float xmax, float ymax);
    void getLinearAcceleration(Vector2& min, Vector2& max) const;
    void setRadialAcceleration(float value) { setRadialAcceleration(value, value); }
    void setRadialAcceleration(float min, float max);
    void getRadialAcceleration(float& min, float& max) const;
    void setTangentialAcceleration(float value) { setTangentialAcceleration(value, value); }
    void setTangentialAcceleration(float min, float max);
    void getTangentialAcceleration(float& min, float& max) const;
    void setLinearDamping(float min, float max);
    void getLinearDamping(float& min, float& max) const;
    // The size list becomes the one value.
    void setSize(float size);
    // An empty list becomes the default list (one entry, 1).
    void setSizes(const std::vector<float>& sizes);
    const std::vector<float>& getSizes() const { return _sizes; }
    void setSizeVariation(float variation) { _sizeVariation = variation; }
    float getSizeVariation() const { return _sizeVariation; }
    void setRotation(float value) { setRotation(value, value); }
    void setRotation(float min, float max);
    void getRotation(float& min, float& max) const;
    void setSpin(float value) { setSpin(value, value); }
    void setSpin(float start, float end);
    void getSpin(float& start, float& end) const;
    void setSpinVariation(float variation) { _spinVariation = variation; }
    float getSpinVariation() const { return _spinVariation; }
    void setOffset(float x, float y) { _offset = Vector2(x, y); }
    const Vector2& getOffset() const { return _offset; }
    // An empty list becomes the default list (one entry, opaque black).
    void setColors(const std::vector<Color>& colors);
    const std::vector<Color>& getColors() const { return _colors; }
    void setRelativeRotation(bool on) { _relativeRotation = on; }
    bool hasRelativeRotation() const { return _relativeRotation; }
    // Only the length counts: the number of frames a particle cycles through.
    void setAnimFrames(const std::vector<uint16_t>& frames) { _animFrames = frames; }
    const std::vector<uint16_t>& getAnimFrames() const { return _animFrames; }
    // Stores min and max + 0.9999.
    void setAnimFrameStart(float min, float max);
    void getAnimFrameStart(float& min, float& max) const;
    void setAnimFramesSpeed(float min, float max);
    void getAnimFramesSpeed(float& min, float& max) const;
    void setAutoDestroy(bool on) { _autoDestroy = on; }
    bool getAutoDestroy() const { return _autoDestroy; }
    // An empty callback clears the slot.
    void setOnInitParticle(InitCallback callback);
    void setOnFinish(FinishCallback callback);

    // Where the emitter draws its random numbers; the shared generator unless
    // set. Not owned: the source outlives the emitter's use of it.
    void setRandom(ParticleRandom* random) { _random = random ? random : &ParticleRandom::shared(); }

    // ---- control and queries ----
    void start() {
        _active = true;
        _paused = false;
    }
    void stop();
    // Stops emitting and keeps the emitter's remaining life; an emitter that
    // is not emitting stays as it is (a stopped one stays stopped).
    void pause() {
        if (_active)
            _paused = true;
        _active = false;
    }
    // Discards every particle and rewinds the emitter's life; `active` stays.
    void reset();
    // Spawns min(n, free room) particles at the emitter point (nothing while not active).
    void emit(uint32_t n);
    uint32_t getCount() const { return _count; }
    bool isActive() const { return _active; }
    // Not emitting, one or the other: paused by pause(), stopped by stop(),
    // by the end of a limited life, or once the life was rewound since the
    // pause (reset, setEmitterLifetime). The remaining life cannot tell them
    // apart: an emitter paused before its life ran down has all of it left.
    bool isPaused() const { return !_active && _paused; }
    bool isStopped() const { return !_active && !_paused; }
    bool isEmpty() const { return _count == 0; }
    bool isFull() const { return _count == _bufferSize; }

    // The live particles in draw order (head first), and in store order.
    const Particle* getHead() const { return _head; }
    const Particle* getTail() const { return _tail; }
    const Particle* getStore() const { return _store.get(); }
    float getEmitterLife() const { return _emitterLife; }

    // ---- the actor ----
    // Drops both callbacks, then the actor's own clean-up.
    void destroy() override;
    // One step of the emitter (public: tests and benchmarks step it alone).
    void doUpdate(const UpdateState& state) override;
    void doRender(const RenderState& state) override;

private:
    // Held while the emitter updates or emits: a resize waits for its end.
    class BusyScope;

    struct Range {
        float min = 0;
        float max = 0;
    };

    ParticleSystem(const ParticleSystem& source);
    void allocateStore(uint32_t size);
    float draw(const Range& range);
    void seedParticle(Particle& p, float t);
    // Seeds, links and counts one particle, then calls onInitParticle.
    void spawnParticle(float t);
    void linkAtTail(Particle* p);
    void linkAtHead(Particle* p);
    void linkAtRandom(Particle* p);
    void unlink(Particle* p);
    // Removes the particle; returns the record to continue the walk with.
    Particle* retireParticle(Particle* p);
    void emitOverStep(float dt);
    void finishIfDone(bool busy);

    std::shared_ptr<const FinishCallback> _onFinish;
    std::shared_ptr<const InitCallback> _onInitParticle;
    std::unique_ptr<Particle[]> _store;
    Particle* _head = nullptr;
    Particle* _tail = nullptr;
    bool _active = true;
    bool _paused = false;
    InsertMode _insertMode = InsertMode::Top;
    uint32_t _bufferSize = 0;
    uint32_t _count = 0;
    float _emissionRate = 0;
    float _emitAccumulator = 0;
    Vector2 _psPosition;
    Vector2 _previousPsPosition;
    AreaSpreadDistribution _areaDistribution = AreaSpreadDistribution::None;
    Vector2 _areaExtent;
    float _areaAngle = 0;
    bool _directionFromCenter = false;
    float _emitterLifetime = -1;
    float _emitterLife = -1;
    Range _particleLifetime;
    float _direction = 0;
    float _spread = 0;
    Range _speed;
    Range _linearAccelerationX;
    Range _linearAccelerationY;
    Range _radialAcceleration;
    Range _tangentialAcceleration;
    Range _linearDamping;
    std::vector<float> _sizes{1.0f};
    float _sizeVariation = 0;
    Range _rotation;
    float _spinStart = 0;
    float _spinEnd = 0;
    float _spinVariation = 0;
    Vector2 _offset;
    std::vector<Color> _colors{Color::black()};
    bool _relativeRotation = false;
    std::vector<uint16_t> _animFrames;
    Range _animFrameStart;
    Range _animSpeed;
    bool _autoDestroy = false;
    AnimationFrame _frame;
    // The frame's animation, held: the frame itself points at it uncounted.
    spResAnim _frameAnim;

    ParticleRandom* _random = &ParticleRandom::shared();
    // Steps (update, emit) under way; a resize asked for meanwhile waits in
    // _pendingBufferSize, and the step spawns no more.
    int _busy = 0;
    uint32_t _pendingBufferSize = 0;
};

using spParticleSystem = intrusive_ptr<ParticleSystem>;

}  // namespace engine
