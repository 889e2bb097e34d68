-- The rows of the exception table and the meter dictionary.
local sas = oxy.sas

local row = sas.get_exception_info(0x11)
assert(row.code == 0x11 and type(row.desc) == "string" and #row.desc > 0)
local same = sas.get_exception_info(0x111)
assert(same.code == row.code and same.type == row.type and same.desc == row.desc)
assert(select('#', sas.get_exception_info(0x26)) == 0)
assert(sas.get_exception_info(0x3F).type == "P")
assert(sas.get_exception_info(0).type == "N" and sas.get_exception_info(0).desc == "2-1, 12-6 No activity")
-- A code beyond the table (after its low 8 bits) says so, and which codes there are.
for _, code in ipairs({200, 0x9C, -1, -100, 0x1FF}) do
    expect_error(function() sas.get_exception_info(code) end,
                 string.format("sas_tables.lua\"]:13: bad argument #1 to 'get_exception_info' (code %d (a code is " ..
                               "taken as its low 8 bits) is beyond the exception table's codes 0 ... 155)", code & 0xFF))
end
assert(pcall(sas.get_exception_info, 0x9B), "the table's last code is no error")
expect_error(function() sas.get_exception_info("x") end, "number expected")
expect_error(function() sas.get_exception_info(1.5) end, "number has no integer representation")

local all = sas.get_meter_info()
local count = 0
for code, meter in pairs(all) do
    count = count + 1
    assert(meter.id == code)
    assert(type(meter.desc) == "string" and math.type(meter.size) == "integer")
    assert(meter.place == "gm" or meter.place == "host" or meter.place == "all")
    for _, key in ipairs({"per_denom", "per_game", "per_machine", "is_string"}) do
        assert(type(meter[key]) == "boolean", key)
    end
    local one = sas.get_meter_info(code)
    assert(one.id == code and one.desc == meter.desc and one.size == meter.size and one.place == meter.place)
end
assert(count > 0)
assert(sas.get_meter_info(nil)[0].id == 0)
-- Only the low 16 bits of a code count.
assert(sas.get_meter_info(0x10000).id == 0)
assert(all[0x0C].size == 4 and all[0x0C].per_machine == true)
assert(select('#', sas.get_meter_info(0xFFFF)) == 0)
expect_error(function() sas.get_meter_info("x") end, "number expected")
