-- One round of every nesting the documented lock order allows: the shared
-- structures, their store lock included, inside a flat-memory LOCK; the
-- store lock alone, touching no flat memory; a field read outside both (a
-- write there would be a read and a write, not one step).
return function(s, m, board, name, i)
    s:LOCK(function()
        m.n = m.n + 1
        oxy.share.lock(function() board.inside = board.inside + 1 end)
        board.items:push_back(name .. ":" .. i)
    end)
    oxy.share.lock(function() board.alone = board.alone + 1 end)
    assert(m.n >= 1)
end
