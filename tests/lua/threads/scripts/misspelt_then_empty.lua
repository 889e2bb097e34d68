-- Fails with one error at its first three runs, then with another at every
-- run, in the same world.
runs_here = (runs_here or 0) + 1
oxy.share.get("misspelt_then_empty").runs_here = runs_here
if runs_here <= 3 then
    return math.rnadom(75)
end
error("the drum is empty")
