-- Frames written by hand for the oxy.sas scripts: bytes from hex text and a
-- CRC-16/KERMIT of their own, bit by bit, checked against the standard's
-- check value before any script relies on it.
local frames = {}

function frames.bytes(hex)
    return (hex:gsub("%s", ""):gsub("..", function(pair) return string.char(tonumber(pair, 16)) end))
end

function frames.hex(text)
    return (text:gsub(".", function(c) return string.format("%02X ", c:byte()) end):gsub(" $", ""))
end

function frames.crc(text)
    local crc = 0
    for i = 1, #text do
        crc = crc ~ text:byte(i)
        for _ = 1, 8 do
            crc = (crc & 1) ~= 0 and ((crc >> 1) ~ 0x8408) or (crc >> 1)
        end
    end
    return crc
end
assert(frames.crc("123456789") == 0x2189)

-- The bytes followed by their CRC, low byte first.
function frames.sealed(hex)
    local body = frames.bytes(hex)
    local crc = frames.crc(body)
    return body .. string.char(crc & 0xFF, crc >> 8)
end

-- Every byte of the text with one bit flipped, as a list of texts.
function frames.bitFlips(text, firstByte)
    local flipped = {}
    for i = firstByte or 1, #text do
        for bit = 0, 7 do
            flipped[#flipped + 1] = text:sub(1, i - 1) .. string.char(text:byte(i) ~ (1 << bit)) .. text:sub(i + 1)
        end
    end
    return flipped
end

-- The two results of a failing call, checked.
function frames.fails(expectedFirst, expectedText, first, text)
    assert(first == expectedFirst, "expected " .. tostring(expectedFirst) .. ", got " .. tostring(first))
    assert(text == expectedText, "expected '" .. expectedText .. "', got '" .. tostring(text) .. "'")
end

return frames
