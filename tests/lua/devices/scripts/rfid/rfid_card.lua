-- The card on the reader, read and written block by block.
local rfid = oxy.rfid
assert(rfid.enableReader(PORT))
wait_until(function() return rfid.getCardInfo() ~= nil end)
local card = rfid.getCardInfo()
assert(card.serial == "\1\2\3\4" and card.cardType == 0x0400)

local read = wait(rfid.read(card.serial, "B" .. string.rep("\255", 6), {4, nil, 6}))
assert(not read:error())
local blocks = read:getResult()
assert(#blocks == 1 and blocks[1].n == 4 and blocks[1].data == string.rep("D", 16))

local written = wait(rfid.write(card.serial, "", {{n = 8, data = string.rep("w", 20)}}))
assert(not written:error())
local done = written:getResult()
assert(#done == 2 and done[1].n == 8 and done[1].ok and done[2].n == 9 and done[2].ok)
local back = wait(rfid.read(card.serial, "", {9})):getResult()
assert(back[1].data == string.rep("w", 4) .. string.rep("\0", 12))

local other = wait(rfid.read("\9\9\9\9", "", {4}))
assert(other:error() and #other:getResult() == 0)
expect_error(function() rfid.read(card.serial, "A1234567", {4}) end, "key longer than 6 bytes")
expect_error(function() rfid.read(card.serial, "", {"four"}) end, "blocks: integer expected")
expect_error(function() rfid.write(card.serial, "", {{n = 1}}) end, "data: string expected")
expect_error(function() rfid.write(card.serial, "", {{data = "x"}}) end, "n: integer expected")
