-- wait_for(condition, what): sleeps a millisecond at a time until condition()
-- holds; after about 20 s it fails naming what it waited for. A look at the
-- shared store that a script thread holds for longer than the main world's
-- bound (a script deep in oxy.share.lock) is refused: it is tried again.
return function(condition, what)
    for _ = 1, 20000 do
        local ok, done = pcall(condition)
        if ok and done then return end
        if not ok and not tostring(done):find("another thread has held the shared store", 1, true) then
            error(done, 0)
        end
        oxy.sleep(1)
    end
    error("never happened: " .. what, 2)
end
