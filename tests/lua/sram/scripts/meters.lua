-- The meter reports of the admin and owner blocks, clearing the admin block,
-- the six lifetime meters and the counter reader.
local F = sram.CreditFrom
local BASE = 1175006288

-- The report's keys, each a table {v =, c = (counted meters), t = (clear_count)}.
local COUNTED = { coin_a = true, coin_b = true, bill_accept = true, ticket_accept = true,
                  coins_dropped = true, hopper_out = true }
local KEYS = { "credit", "bank", "bonus", "insurance", "hand_in", "coin_a", "coin_b", "bill_accept",
               "ticket_accept", "remote_in", "bonus_in", "total_in", "jackpot_in", "coins_dropped",
               "insurance_in", "internet_in", "hand_out", "hopper_out", "ticket_out", "remote_out",
               "bonus_out", "bonus_out_lose", "total_out", "jackpot_out", "start_credit", "clear_count",
               "last_total_in", "last_total_out" }

local function checkShape(report)
    local count = 0
    for key, entry in pairs(report) do
        count = count + 1
        assert(type(entry) == "table" and math.type(entry.v) == "integer", key)
        assert((entry.c ~= nil) == (COUNTED[key] == true), key .. " count")
        assert((entry.t ~= nil) == (key == "clear_count"), key .. " time")
    end
    assert(count == #KEYS, "report of " .. count .. " keys")
    for _, key in ipairs(KEYS) do
        assert(report[key], "no " .. key)
    end
end

local admin, owner = sram.statAdmin(), sram.statOwner()
checkShape(admin)
checkShape(owner)
assert(admin.clear_count.v == 0 and admin.clear_count.t == BASE)
assert(admin.total_in.v == 0 and admin.total_out.v == 0)

-- Bookings feed both blocks.
assert(sram.incCredit(100, F.key) == true)
assert(sram.incCredit(30, F.coin_a) == true)
assert(sram.incCredit(20, F.coin_a) == true)
assert(sram.incCredit(50, F.bill) == true)
assert(sram.incCredit(5, F.bill_ticket) == true)
assert(sram.incCredit(7, F.computer) == true)
assert(sram.decCredit(40, F.hopper) == true)
assert(sram.decCredit(6, F.print_ticket) == true)
assert(sram.decCredit(4, F.key) == true)
assert(sram.decCredit(2, F.computer) == true)
assert(sram.incCredit(9, F.jackpot) == true)
for _, report in ipairs({ sram.statAdmin(), sram.statOwner() }) do
    assert(report.credit.v == sram.getCredit())
    assert(report.hand_in.v == 100 and report.hand_out.v == 4)
    assert(report.coin_a.v == 50 and report.coin_a.c == 2)
    assert(report.bill_accept.v == 50 and report.bill_accept.c == 1)
    assert(report.ticket_accept.v == 5 and report.ticket_accept.c == 1)
    assert(report.remote_in.v == 7 and report.remote_out.v == 2)
    assert(report.hopper_out.v == 40 and report.hopper_out.c == 1)
    assert(report.ticket_out.v == 6 and report.ticket_out.c == nil)
    assert(report.jackpot_in.v == 9)
    assert(report.total_in.v == 100 + 50 + 7 + 50 + 5)
    assert(report.total_out.v == 40 + 4 + 2 + 6)
end
assert(sram.getCredit() == 100 + 50 + 50 + 5 + 7 - 40 - 6 - 4 - 2 + 9)

-- The six lifetime meters: jackpots are not credit-in.
local m = sram.getMeters()
local n = 0
for _ in pairs(m) do n = n + 1 end
assert(n == 6)
assert(m.eeprom_in == 212 and m.eeprom_out == 52 and m.jackpot_in == 9 and m.jackpot_out == 0)
assert(m.meter_left_in == 212 and m.meter_left_out == 52)

-- The counter reader: nine unsigned integers; the second and third are the
-- meters still to be pulsed, the fourth and fifth the bets and wins.
local counters = sram.getCounters()
local count = 0
for key, value in pairs(counters) do
    count = count + 1
    assert(math.type(value) == "integer" and value >= 0, key)
end
assert(count == 9)
assert(counters.meter_left_in == 212 and counters.meter_left_out == 52)
assert(sram.decCredit(3, F.bet) == true and sram.incCredit(8, F.win) == true)
counters = sram.getCounters()
assert(counters.meter_left_bet == 3 and counters.meter_left_win == 8)
memory_test.poke("credit", 49, 4, 0xFFFFFFFF)
memory_test.poke("credit", 81, 4, 12)
counters = sram.getCounters()
local seenMax, seen12 = false, false
for _, value in pairs(counters) do
    seenMax = seenMax or value == 4294967295
    seen12 = seen12 or value == 12
end
assert(seenMax and seen12)

-- Clearing the admin block keeps its totals, counts the clear, logs event 15,
-- and leaves the owner block alone.
local before = sram.statAdmin()
local events = #sram.logEvents()
assert(sram.statAdminClear() == nil)
local cleared = sram.statAdmin()
assert(cleared.clear_count.v == before.clear_count.v + 1)
assert(math.abs(cleared.clear_count.t - os.time()) < 600)
assert(cleared.last_total_in.v == before.total_in.v and cleared.last_total_out.v == before.total_out.v)
for _, key in ipairs(KEYS) do
    local kept = { credit = true, bank = true, bonus = true, insurance = true, clear_count = true,
                   last_total_in = true, last_total_out = true }
    if not kept[key] then
        assert(cleared[key].v == 0, key .. " not cleared")
        assert(cleared[key].c == nil or cleared[key].c == 0, key .. " count not cleared")
    end
end
assert(cleared.credit.v == sram.getCredit())
local owned = sram.statOwner()
assert(owned.total_in.v == before.total_in.v and owned.clear_count.v == 0)
local log = sram.logEvents()
assert(#log == events + 1 and log[#log].i == 15 and log[#log].v == 1)
-- A second clear right after merges its event into the first.
sram.statAdminClear()
assert(sram.statAdmin().clear_count.v == before.clear_count.v + 2)
assert(sram.statAdmin().last_total_in.v == 0)
log = sram.logEvents()
assert(#log == events + 1 and log[#log].v == 2)
