-- Spends nearly all its time in a function that oxy.share.lock calls, so
-- that the stop ends it there and the lock raises the failure as its own.
oxy.share.get("stubborn").spin_locked = true
while true do oxy.share.lock(function() for _ = 1, 100000 do end end) end
