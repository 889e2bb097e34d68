-- With the image in its file, a change the file cannot take is not made: a
-- booking is refused, and any other change is a Lua error with the reason;
-- the memory stays as the file holds it.
local F = sram.CreditFrom
memory_test.useImageFile()
assert(sram.incCredit(50, F.key) == true)

memory_test.breakImageFile()
assert(sram.incCredit(25, F.key) == false)
assert(sram.decCredit(25, F.key) == false)
assert(sram.getCredit() == 50 and sram.statAdmin().hand_in.v == 50)
local changes = {
    function() sram.setting1 = 7 end,
    function() sram.statAdminClear() end,
    function() sram.setIdentity("HALL 3") end,
    function() sram.setTouchCalib({ x_min = 0.2 }) end,
}
for _, change in ipairs(changes) do
    expect_error(change, "No such file or directory")
end
assert(sram.setting1 == 0)
assert(sram.statAdmin().clear_count.v == 0)
assert(select("#", sram.getIdentity()) == 0)
assert(sram.getTouchCalib().x_min == 0)

-- Once the file can be written again, bookings go on from what it holds.
memory_test.repairImageFile()
assert(sram.incCredit(25, F.key) == true and sram.getCredit() == 75)
sram.setting1 = 7
assert(sram.setting1 == 7)
