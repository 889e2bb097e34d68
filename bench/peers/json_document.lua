-- The JSON comparison's document and timing, run alike by the terminal's side
-- (json_peer_side, with oxy.utils) and by the stand-alone lua5.4 with
-- lua-cjson: 20,000 records of whole and fractional numbers, short texts, a
-- flag, a three-item array and a nested two-field record. Prints the CPU
-- time (os.clock) of the fastest of `rounds` encodes and decodes. With a
-- third argument it only does that work, `rounds` times, untimed, for an
-- instruction count: "build" the document alone, "encode" it, or "decode"
-- its text (encoded once).
--   json_document.lua <cjson|oxy> [rounds] [build|encode|decode]
local side, rounds, only = arg[1], tonumber(arg[2]) or 5, arg[3]
local encode, decode
if side == "cjson" then
    local cjson = require("cjson")
    encode, decode = cjson.encode, cjson.decode
else
    encode, decode = oxy.utils.toJSON, oxy.utils.fromJSON
end

local records = {}
for i = 1, 20000 do
    records[i] = {
        id = i,
        price = i * 0.37 + 0.5,
        name = "player " .. i,
        zone = "zone " .. (i % 17),
        active = i % 3 == 0,
        last = {i, i + 1, i * 2},
        place = {x = i % 800, y = i / 7},
    }
end
local document = {records = records, title = "nightly totals", version = 3}

if only then
    local text = only == "decode" and encode(document) or nil
    for _ = 1, only == "build" and 0 or rounds do
        if only == "encode" then
            encode(document)
        else
            decode(text)
        end
    end
    return
end

local function fastest(work)
    local best = math.huge
    for _ = 1, rounds do
        collectgarbage()
        local start = os.clock()
        work()
        best = math.min(best, os.clock() - start)
    end
    return best
end

local text
local encodeSeconds = fastest(function() text = encode(document) end)
local decoded
local decodeSeconds = fastest(function() decoded = decode(text) end)
assert(#text > 100000 and decoded ~= nil)
print(string.format("%s encode-ms=%.2f decode-ms=%.2f bytes=%d", side, encodeSeconds * 1e3, decodeSeconds * 1e3, #text))
