-- Application events: one dispatcher per world, five adding methods, and
-- the window events' payloads.
local app = oxy.getAppEvents()
local same = oxy.getAppEvents()
assert(app ~= same)  -- two Lua objects for one dispatcher

-- a world without listeners: firing does nothing
test.fireApp("update", 0, 0)

local log = {}
local function note(data, e) log[#log + 1] = {data = data, type = e:getType(), e = e} end
local r, updateId = app:addOnUpdate(note, "u")
assert(r == app and math.type(updateId) == "integer")
app:addOnMinimize(note, "min")
app:addOnRestore(note, "res")
local moves, sizes = {}, {}
app:addOnMove(function(_, e) moves[#moves + 1] = {e:getWindowPosition()} end)
app:addOnResize(function(_, e) sizes[#sizes + 1] = {e:getWindowSize()} end)

test.fireApp("minimize", 0, 0)
test.fireApp("restore", 0, 0)
test.fireApp("move", 10, -20)
test.fireApp("resize", 800, 600)
test.fireApp("update", 0, 0)
assert(#log == 3)
assert(log[1].data == "min" and log[1].type == 0x4541554D)
assert(log[2].data == "res" and log[2].type == 0x4541554E)
assert(log[3].data == "u" and log[3].type == 0x4541554C)
assert(moves[1][1] == 10 and moves[1][2] == -20)
assert(sizes[1][1] == 800 and sizes[1][2] == 600)

-- a listener added through one object is removed through the other by its id
local r2, n = same:removeEvent(updateId)
assert(r2 == same and n == 1)
test.fireApp("update", 0, 0)
assert(#log == 3)
-- and by handler and data
local _, m = app:removeEvent(note, "min")
assert(m == 1)

-- ids of other owners are not this binding's to remove
local actor = test.Actor()
local _, actorId = actor:addEvent(0x4541554C, note)
local _, none = app:removeEvent(actorId)
assert(none == 0)

-- a window event member on the other window event is the kit's type error
local message
app:addOnMove(function(_, e) _, message = pcall(oxy.WindowResizeEvent.getWindowSize, e) end)
test.fireApp("move", 1, 2)
assert(message:find("bad argument #1 to 'getWindowSize' (oxy.WindowResizeEvent expected, got oxy.WindowMoveEvent)", 1, true), message)

-- a listener error leaves the firing
app:addOnRestore(function() error("restore failed") end)
expect_error(function() test.fireApp("restore", 0, 0) end, "restore failed")
expect_error(function() oxy.AppEvents() end, "attempt to call")
assert(app.dispatchEvent == nil)
