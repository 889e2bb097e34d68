-- Random tables for the oxy.sas scripts: values inside each field's
-- limits, and the round trip table -> frame -> table -> frame.
local f = require("/sub/sas_frames")
local sas = oxy.sas
local trip = {}

math.randomseed(25)

-- A number that BCD of the given bytes carries.
function trip.bcd(bytes)
    return math.random(0, math.tointeger(10 ^ (2 * bytes)) - 1)
end

function trip.u8() return math.random(0, 0xFF) end
function trip.u32() return math.random(0, 0xFFFFFFFF) end

-- Random bytes, between shortest and longest of them.
function trip.text(shortest, longest)
    local bytes = {}
    for i = 1, math.random(shortest, longest) do bytes[i] = string.char(math.random(0, 255)) end
    return table.concat(bytes)
end

-- Every key of expected holds the same in actual, sub-tables alike.
function trip.same(expected, actual, path)
    path = path or "data"
    for key, value in pairs(expected) do
        local here = path .. "." .. tostring(key)
        if type(value) == "table" then
            assert(type(actual[key]) == "table", here .. " is no table")
            trip.same(value, actual[key], here)
        else
            assert(actual[key] == value, here .. ": " .. tostring(value) .. " <> " .. tostring(actual[key]))
        end
    end
end

-- Packs t on the side asked for, decodes the frame to the same fields, and
-- packs the decoded fields to the same frame; returns the frame and the
-- decoded table.
function trip.check(answer, t)
    local pack = answer and sas.pack_ans or sas.pack_cmd
    local unpack = answer and sas.unpack_ans or sas.unpack_cmd
    local frame, failure = pack(t)
    assert(frame, failure)
    local back, why = unpack(frame)
    assert(back, why)
    assert(back.address == t.address and back.command == t.command, f.hex(frame))
    if t.data then trip.same(t.data, back.data) end
    local again = pack{address = t.address, command = t.command, data = back.data}
    assert(again == frame, f.hex(again) .. " <> " .. f.hex(frame))
    return frame, back
end

-- check with `rounds` tables from make(), each at a random address.
function trip.random(answer, command, make, rounds)
    for _ = 1, rounds or 30 do
        trip.check(answer, {address = math.random(1, 127), command = command, data = make()})
    end
end

return trip
