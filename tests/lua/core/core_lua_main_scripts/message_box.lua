-- Message boxes: the description is checked before anything is shown.
-- Without a display SDL cannot show a box, which gives no value.
local sdl = oxy.sdl
local box = {
    flags = "warning",
    title = "t",
    message = "m",
    buttons = {{text = "OK", buttonid = 7, flags = "RETURNKEY_DEFAULT"}, 5, {text = "never read"}},
}
assert(select("#", sdl.showMessageBox(box)) == 0)
assert(select("#", sdl.showMessageBox({title = 1, message = 2})) == 0)  -- numbers are texts
assert(select("#", sdl.showSimpleMessageBox("warning", "t", "m", "ignored")) == 0)

expect_error(function() sdl.showMessageBox("t") end, "table expected")
expect_error(function() sdl.showMessageBox({message = "m"}) end, "field 'title' must be a string")
expect_error(function() sdl.showMessageBox({title = "t", message = {}}) end, "field 'message' must be a string")
expect_error(function() sdl.showMessageBox({title = "t", message = "m", flags = 3 > 2}) end,
    "field 'flags' must be a string")
expect_error(function() sdl.showMessageBox({title = "t", message = "m", buttons = {{buttonid = 1.5}}}) end,
    "bad argument #1 to 'showMessageBox' (field 'buttonid' must be an integer)")
expect_error(function() sdl.showMessageBox({title = "t", message = "m", buttons = {{text = {}}}}) end,
    "bad argument #1 to 'showMessageBox' (field 'text' must be a string)")
expect_error(function() sdl.showSimpleMessageBox("error", "t") end, "bad argument #3")
