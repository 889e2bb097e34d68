-- Sets a return hook that raises at the first return of a function without
-- a name (the main chunk's), every run, in the same world.
runs_here = (runs_here or 0) + 1
oxy.share.get("hook_raises").runs_here = runs_here
trace = trace or {}; debug.sethook(function(e) trace[#trace+1] = e .. " " .. debug.getinfo(2).name end, "r")
