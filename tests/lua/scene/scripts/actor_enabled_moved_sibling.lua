-- The absolute-enabled update while the first child's handler moves its
-- next sibling under an enabled actor: the children behind it still get the
-- state, and the moved one keeps the state of its new place.
local stage = scenetest.makeGlobalStage()
local top, elsewhere = oxy.Actor():setName("top"), oxy.Actor():setName("elsewhere")
top:setParent(stage); elsewhere:setParent(stage)
local k1, k2, k3 = oxy.Actor(), oxy.Actor(), oxy.Actor()
for _, k in ipairs({k1, k2, k3}) do
    k:setParent(top)
    k:setObj(true)
end
k1:addOnChangeAbsEnabled(function() k2:setParent(elsewhere) end)
top:setEnabled(false)
assert(k2:getParent():getName() == "elsewhere")
assert(k1:isAbsEnabled() == false and k3:isAbsEnabled() == false, "the children behind the moved one")
assert(k2:isAbsEnabled() == true, "the moved child is enabled where it is")
scenetest.dropGlobalStage()
