-- The script world holds the classes that registered themselves before main.
local c = oxy.Counter():add(2):add(3)
assert(c.value == 5 and c:kind() == "counter")
c.value = 1
assert(c.value == 1)
assert(oxy.Counter.LIMIT == 100)

-- A derived object arrives as its most derived class, also through a
-- function typed with the parent class.
local s = oxy.StepCounter()
s.stepSize = 2
local same = oxy.Counter.asCounter(s)
assert(getmetatable(same).___type == "class<oxy.StepCounter>")
assert(same:step():step().value == 4 and same:kind() == "step")
assert(same ~= s, "every push is a userdata of its own")
