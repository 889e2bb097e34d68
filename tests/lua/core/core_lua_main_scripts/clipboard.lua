-- The clipboard as far as the offscreen driver keeps one.
local clip = oxy.clipboard
clip.setText("hello")
assert(clip.hasText() == 1)
assert(clip.getText() == "hello")

clip.setText("")
assert(clip.hasText() == 0)
assert(clip.getText() == "")
-- An integer, not a boolean: 0 is true in Lua.
local taken = false
if clip.hasText() then taken = true end
assert(taken)

expect_error(function() clip.setText() end, "bad argument #1")
