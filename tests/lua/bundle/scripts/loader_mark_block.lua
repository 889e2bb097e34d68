-- The mark block id: the setters return the previous id; setMarkBlockId
-- accepts -125 to 125 and leaves the id alone otherwise.
oxy.loader.setMarkBlockId(0)
assert(oxy.loader.markBlockAll() == 0)
assert(oxy.loader.getMarkBlockId() == 1)
assert(oxy.loader.markBlockPartial() == 1)
assert(oxy.loader.markBlockLoader() == 2)
assert(oxy.loader.getMarkBlockId() == 0)
oxy.loader.setMarkBlockId(125)
oxy.loader.setMarkBlockId(-125)
assert(oxy.loader.getMarkBlockId() == -125)
assert(oxy.loader.markBlockAll() == -125)
for _, bad in ipairs({126, -126, 1000}) do
    expect_error(function() oxy.loader.setMarkBlockId(bad) end, "wrong arg 1")
end
assert(oxy.loader.getMarkBlockId() == 1)
expect_error(function() oxy.loader.setMarkBlockId("x") end, "bad argument #1")
expect_error(function() oxy.loader.setMarkBlockId(1.5) end, "bad argument #1")
oxy.loader.setMarkBlockId(0)
