-- The JSON comparison's documents and timing, run alike by the terminal's
-- side (json_peer_side, or the terminal itself, with oxy.utils) and by the
-- stand-alone lua5.4 with lua-cjson. Two documents of 20,000 records each:
--   totals: whole and long fractional numbers (i * 0.37 + 0.5, i / 7), short
--           texts, a flag, a three-item array and a nested two-field record;
--   items:  short texts and whole numbers: an id, "item " .. i, a price of
--           at most two decimals, a flag, three tags and a place of two
--           small whole numbers, one of them negative.
--
--   json_document.lua <cjson|oxy> <totals|items> [rounds] [work] [regime]
--
-- work "timed" (the default) prints the CPU time (os.clock) of the fastest
-- and the median of `rounds` encodes and then decodes; "build" only builds
-- the document, "encode" encodes it and "decode" decodes its text (encoded
-- once), `rounds` times, untimed, for an instruction count.
--
-- regime "collected" (the default): each round follows a full collection,
-- the rounds back to back. "framed": as a game calls it, no full
-- collections, each round a frame after the last; in the terminal (its game
-- sets arg.terminal and resumes the script as a coroutine once a frame) a
-- real frame, elsewhere the one collector step the terminal takes per frame.
local function run()
    local side, which, rounds = arg[1], arg[2], tonumber(arg[3]) or 5
    local work, regime = arg[4] or "timed", arg[5] or "collected"
    local encode, decode
    if side == "cjson" then
        local cjson = require("cjson")
        encode, decode = cjson.encode, cjson.decode
    else
        encode, decode = oxy.utils.toJSON, oxy.utils.fromJSON
    end
    if regime ~= "collected" and regime ~= "framed" then
        error("no regime named " .. tostring(regime) .. " (collected or framed)")
    end

    local documents = {}

    function documents.totals()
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
        return {records = records, title = "nightly totals", version = 3}
    end

    function documents.items()
        local records = {}
        for i = 1, 20000 do
            records[i] = {
                id = i,
                name = "item " .. i,
                price = i * 1.25,
                active = i % 2 == 0,
                tags = {"red", "gold", "seven"},
                pos = {x = i % 800, y = -(i % 480)},
            }
        end
        return records
    end

    local make = documents[which]
    if not make then
        error("no document named " .. tostring(which) .. " (totals or items)")
    end
    local document = make()

    if work ~= "timed" then
        local text = work == "decode" and encode(document) or nil
        for _ = 1, work == "build" and 0 or rounds do
            if work == "encode" then
                encode(document)
            else
                decode(text)
            end
        end
        return
    end

    -- The fastest and the median of the rounds, in seconds.
    local function timed(call)
        local times = {}
        for r = 1, rounds do
            if regime == "collected" then
                collectgarbage()
            elseif arg.terminal then
                coroutine.yield()
            else
                collectgarbage("step", 8)
            end
            local start = os.clock()
            call()
            times[r] = os.clock() - start
        end
        table.sort(times)
        local middle = (#times + 1) // 2
        local median = #times % 2 == 1 and times[middle] or (times[middle] + times[middle + 1]) / 2
        return times[1], median
    end

    local text
    local encodeFastest, encodeMedian = timed(function() text = encode(document) end)
    local decoded
    local decodeFastest, decodeMedian = timed(function() decoded = decode(text) end)
    assert(#text > 100000 and decoded ~= nil)
    -- The world's live heap beside the document: what each collection cycle walks.
    decoded = nil
    collectgarbage()
    print(string.format("%s %s %s encode-ms=%.2f decode-ms=%.2f encode-median-ms=%.2f decode-median-ms=%.2f bytes=%d heap-kb=%.0f",
                        side, which, regime, encodeFastest * 1e3, decodeFastest * 1e3, encodeMedian * 1e3,
                        decodeMedian * 1e3, #text, collectgarbage("count")))
end

if arg.terminal then
    return run
end
run()
