-- wait_for(condition, what): sleeps a millisecond at a time until condition()
-- holds; after about 20 s it fails naming what it waited for.
return function(condition, what)
    for _ = 1, 20000 do
        if condition() then return end
        oxy.sleep(1)
    end
    error("never happened: " .. what, 2)
end
