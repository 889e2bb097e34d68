-- The credit functions: their arguments, their results, and the credit
-- transaction's rules as scripts meet them. Every script starts on a freshly
-- loaded (first-start) image.
local F = sram.CreditFrom
assert(sram.loaded() == true)
assert(sram.getCredit() == 0)

-- Results: booleans, and the balance follows.
assert(sram.incCredit(250, F.coin_a) == true)
assert(sram.getCredit() == 250)
assert(sram.decCredit(100, F.hopper) == true)
assert(sram.getCredit() == 150)
assert(sram.setCredit(150, F.key) == true)
assert(sram.setCredit(400, F.key) == true and sram.getCredit() == 400)
assert(sram.setCredit(0, F.key) == true and sram.getCredit() == 0)

-- Refusals are false, not errors, and change nothing.
assert(sram.incCredit(10, F.coin_a) == true)
assert(sram.decCredit(10, F.coin_a) == false)        -- coins come in only
assert(sram.decCredit(11, F.hopper) == false)        -- more than the credit
assert(sram.incCredit(5, F.bank) == false)           -- the bank never moves
assert(sram.setCredit(0x70000000, F.key) == false)   -- above the ceiling
assert(sram.getCredit() == 10)

-- The ceiling 0x6FFFFFFF, through incCredit and canCreditInc alike.
assert(sram.setCredit(0x6FFFFFFE, F.key) == true)
assert(sram.canCreditInc(1, F.coin_a) == true)
assert(sram.canCreditInc(2, F.coin_a) == false)
assert(sram.getCredit() == 0x6FFFFFFE)                -- canCreditInc books nothing
assert(sram.incCredit(1, F.coin_a) == true and sram.getCredit() == 0x6FFFFFFF)
assert(sram.incCredit(1, F.coin_a) == false and sram.getCredit() == 0x6FFFFFFF)
assert(sram.setCredit(0, F.key) == true)

-- Sources: 0 to 18 pass the binding (18, the kiosk's empty transfer, has no
-- constant and behaves like server); 19 and above never reach the memory.
assert(sram.incCredit(7, 18) == true and sram.getCredit() == 7)
for _, call in ipairs({ sram.setCredit, sram.incCredit, sram.canCreditInc, sram.decCredit }) do
    for _, from in ipairs({ 19, 20, 255 }) do
        expect_error(function() call(1, from) end, "bad parameter: 'from'")
    end
end
assert(sram.getCredit() == 7)
-- The source is a byte: its low 8 bits count.
assert(sram.incCredit(3, 256 + F.coin_a) == true and sram.getCredit() == 10)

-- Amounts: unsigned 32-bit integers. Whole floats count as integers; a
-- fraction, or anything outside 0 .. 4294967295, is an error, never a
-- different amount.
assert(sram.incCredit(2.0, F.coin_a) == true and sram.getCredit() == 12)
for _, call in ipairs({ sram.setCredit, sram.incCredit, sram.canCreditInc, sram.decCredit }) do
    expect_error(function() call(1.5, F.coin_a) end, "number has no integer representation")
    expect_error(function() call(2 ^ 70, F.coin_a) end, "number has no integer representation")
    expect_error(function() call("x", F.coin_a) end, "number expected")
    expect_error(function() call(nil, F.coin_a) end, "number expected")
    for _, amount in ipairs({ -1, -4294967295, 4294967296, 4294967296 + 12, math.mininteger, math.maxinteger }) do
        expect_error(function() call(amount, F.key) end, "bad parameter: 'amount'")
    end
    expect_error(function() call(1) end, "number expected")
    expect_error(function() call(1, 2.5) end, "number has no integer representation")
end
assert(sram.getCredit() == 12)
-- The ends of the range are amounts like any other.
assert(sram.canCreditInc(0, F.coin_a) == true)
assert(sram.canCreditInc(4294967295, F.coin_a) == false)
assert(sram.decCredit(4294967295, F.key) == false)
assert(sram.getCredit() == 12)

-- Every integer where argument handling breaks first: an in-range amount is
-- booked as given or refused, anything else is the amount error.
sweep_integers{
    name = "canCreditInc",
    call = function(a) return sram.canCreditInc(a, F.coin_a) end,
    check = function(a, _, ok)
        assert(a >= 0 and a <= 4294967295, "accepted " .. a)
        assert(ok == (a <= 0x6FFFFFFF - 12), "wrong answer for " .. a)
    end,
    errors = { "bad parameter: 'amount'" },
}

-- The balance getters: non-negative integers.
for _, get in ipairs({ sram.getCredit, sram.getInsurance, sram.getBonus, sram.getBank }) do
    assert(math.type(get()) == "integer" and get() >= 0)
end
assert(sram.getBank() == 0 and sram.getInsurance() == 0 and sram.getBonus() == 0)

-- A bonus credit-in and its pay-out (restriction switch 0, the default).
assert(sram.setCredit(0, F.key) == true)
assert(sram.incCredit(40, F.bonus) == true)
assert(sram.getCredit() == 40 and sram.getBonus() == 40)
assert(sram.incCredit(5, F.coin_a) == false)          -- no coins while a bonus stands
assert(sram.decCredit(5, F.bet) == true)              -- bets go on
assert(sram.decCredit(35, F.bonus) == true)
assert(sram.getCredit() == 0 and sram.getBonus() == 0)

-- The insurance balance earned by a bill, and lost by a pay-out.
memory_test.poke("settings", 315, 1, 10)         -- rate 10 %
memory_test.poke("settings", 316, 4, 100)        -- from 100 up
assert(sram.incCredit(99, F.bill) == true and sram.getInsurance() == 0)
assert(sram.incCredit(250, F.bill) == true and sram.getInsurance() == 25)
assert(sram.decCredit(10, F.bet) == true and sram.getInsurance() == 25)
assert(sram.decCredit(10, F.key) == true and sram.getInsurance() == 0)
-- Insurance is never wrapped: a credit-in that would earn it beyond 32 bits
-- is refused, and the credit and the insurance stay as they were.
assert(sram.decCredit(sram.getCredit(), F.key) == true)
memory_test.poke("settings", 315, 1, 200)        -- rate 200 %
assert(sram.incCredit(0x6FFFFFFF, F.key) == true and sram.getInsurance() == 0xDFFFFFFE)
assert(sram.decCredit(0x6FFFFFFF, F.bet) == true and sram.getInsurance() == 0xDFFFFFFE)
assert(sram.incCredit(0x10000001, F.key) == false)  -- would earn 0x20000002
assert(sram.getCredit() == 0 and sram.getInsurance() == 0xDFFFFFFE)
assert(sram.incCredit(0x10000000, F.key) == true and sram.getInsurance() == 0xFFFFFFFE)
assert(sram.decCredit(0x10000000, F.key) == true and sram.getInsurance() == 0)
memory_test.poke("settings", 315, 1, 10)
