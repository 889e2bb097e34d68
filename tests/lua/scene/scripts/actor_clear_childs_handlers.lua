-- clearChilds while the first child's parent-change handler moves its next
-- sibling: no child is left behind, and the walk does not follow the moved
-- one into the other actor's children.
local function parentName(actor)
    local parent = actor:getParent()
    return parent and parent:getName()
end

-- {how the handler moves the sibling, where the sibling ends}
local cases = {
    {"behind another actor's child", function(sibling, elsewhere) sibling:setParent(elsewhere) end, "elsewhere"},
    {"away from any parent", function(sibling) sibling:setParent(nil) end, nil},
}
for _, case in ipairs(cases) do
    local how, move, siblingEnds = table.unpack(case)
    local box, elsewhere = oxy.Actor():setName("box"), oxy.Actor():setName("elsewhere")
    local a, b, c, x = oxy.Actor(), oxy.Actor(), oxy.Actor(), oxy.Actor()
    x:setParent(elsewhere)
    a:setParent(box); b:setParent(box); c:setParent(box)
    a:addOnChangeParent(function() if parentName(b) == "box" then move(b, elsewhere) end end)
    assert(box:clearChilds() == box)
    assert(select("#", box:getFirstChild()) == 0, how .. ": children left behind")
    assert(parentName(a) == nil and parentName(c) == nil, how)
    assert(parentName(b) == siblingEnds, how .. ": the moved sibling")
    assert(parentName(x) == "elsewhere", how .. ": the other actor's child stays")
end
