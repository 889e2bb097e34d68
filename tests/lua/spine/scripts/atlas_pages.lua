-- An atlas page is found by its folded name, whatever form the atlas names
-- it in; a page the bundle lacks refuses its atlas alone, with the page's
-- name, and the skeleton data read against it says so at every use.
for _, case in ipairs({
    {atlas = "anim/dot.atlas", page = "./hero.png"},
    {atlas = "anim/up.atlas", page = "../anim/hero.png"},
    {atlas = "anim/twice.atlas", page = "sub//../hero.png"},
}) do
    local data = spine.SkeletonData(spine.Atlas(case.atlas), "anim/hero.json")
    deliver()
    assert(#data:getAnimations() == 2, case.page .. ": the skeleton reads against its atlas")
    local actor = oxy.SpineActor():setSkeleton(spine.Skeleton(data))
    assert(actor:getSkeleton():getScaleX() == 1, case.page)
end

for _, case in ipairs({
    {atlas = "anim/lost.atlas", error = "its atlas 'anim/lost.atlas' was refused: page 'anim/lost.png' is not in the bundle"},
    {atlas = "anim/above.atlas",
     error = "its atlas 'anim/above.atlas' was refused: page 'anim/../../hero.png' lies above the bundle's top folder"},
}) do
    local data = spine.SkeletonData(spine.Atlas(case.atlas), "anim/hero.json")
    deliver()
    expect_error(function() data:getAnimations() end, case.error)
    expect_error(function() spine.Skeleton(data) end, case.error)
end

-- The refusals cost nothing else: the plain atlas still reads.
assert(#spine.SkeletonData(spine.Atlas("anim/hero.atlas"), "anim/hero.json"):getAnimations() == 2)
