-- The engine's raw pointer record as the fixture's hook gives it.
local raw = oxy.sdl.getRawTouchPosition()
assert(raw.mouse_api == true and raw.touch_api == false)
assert(raw.mouse_x == 12 and raw.mouse_y == 34)
-- Element i + 1 is SDL button i: element 2 is the left button.
assert(#raw.mouse_btn == 4)
assert(raw.mouse_btn[1] == false and raw.mouse_btn[2] == true and raw.mouse_btn[3] == false and raw.mouse_btn[4] == true)
assert(#raw.touch == 2)
local first, second = raw.touch[1], raw.touch[2]
assert(first.touchId == 1 and first.fingerId == 7 and first.x == 0.25 and first.y == 0.5)
assert(first.pressure == 1 and first.down == true)
assert(second.fingerId == 9 and second.x == 0.75 and second.y == 0.125 and second.pressure == 0.5)
assert(second.down == false)
assert(math.type(first.touchId) == "integer" and math.type(first.fingerId) == "integer")
