-- Calls a function that is not there, every run, in the same world.
runs_here = (runs_here or 0) + 1
oxy.share.get("misspelt").runs_here = runs_here
local function draw()
    return math.rnadom(75)
end
draw()
