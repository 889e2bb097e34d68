-- Fails at once, every run, in the same world.
runs_here = (runs_here or 0) + 1
oxy.share.get("failing").runs_here = runs_here
error("failing on purpose")
