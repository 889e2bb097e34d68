-- Runs in a script thread, in a world of its own: counts the primes below a
-- million a block at a time and leaves the count in the shared map
-- "demo.primes" for the main world to show. Each pause is where a stop
-- reaches it.
local board = oxy.share.get("demo.primes")
local primes = {}
local n = 1
while n < 1000000 do
    for _ = 1, 2000 do
        n = n + 1
        local prime = true
        for _, p in ipairs(primes) do
            if p * p > n then break end
            if n % p == 0 then prime = false; break end
        end
        if prime then primes[#primes + 1] = n end
    end
    -- Both fields at once, so that the main world never reads a count
    -- with another block's bound.
    oxy.share.lock(function() board.found, board.below = #primes, n + 1 end)
    oxy.sleep(5)
end
while true do oxy.sleep(100) end
