-- Paused and stopped as a script reads them right after its calls: a pause is
-- a pause whether or not the emitter has run a step since it started, and an
-- emitter that is not emitting emits nothing when asked.
local cases = {
    {"unlimited, started and paused", -1, function(ps) ps:start():pause() end, false, true, false},
    {"limited, paused", 5, function(ps) ps:pause() end, false, true, false},
    {"stopped", -1, function(ps) ps:stop() end, false, false, true},
    {"paused, then stopped", -1, function(ps) ps:pause():stop() end, false, false, true},
    {"stopped, then paused", -1, function(ps) ps:stop():pause() end, false, false, true},
    {"paused, then started", -1, function(ps) ps:pause():start() end, true, false, false},
    {"paused, then reset", 5, function(ps) ps:pause():reset() end, false, false, true},
}
for _, case in ipairs(cases) do
    local name, lifetime, calls, active, paused, stopped = table.unpack(case)
    local ps = oxy.Particles(nil, 8):setEmitterLifetime(lifetime):setParticleLifetime(1)
    calls(ps)
    assert(ps:isActive() == active, name .. ": isActive")
    assert(ps:isPaused() == paused, name .. ": isPaused")
    assert(ps:isStopped() == stopped, name .. ": isStopped")
    assert(ps:emit(2):getCount() == (active and 2 or 0), name .. ": emit")
end
