-- sram.CreditFrom: the sources of a credit change, read-only.
local expected = {
    win = 0, bet = 1, key = 2, coin_a = 3, coin_b = 4, hopper = 5, computer = 6, jackpot = 7, bonus = 8,
    coin_c = 9, coin_d = 10, bank = 11, bill = 12, bill_ticket = 13, print_ticket = 14, server = 15,
    login = 16, insurance = 17,
}
for name, value in pairs(expected) do
    assert(sram.CreditFrom[name] == value, name)
    assert(math.type(sram.CreditFrom[name]) == "integer", name)
    expect_error(function() sram.CreditFrom[name] = 99 end, "property 'module<sram.CreditFrom>." .. name .. "' is read-only")
    assert(sram.CreditFrom[name] == value, name)
end
-- The functions of sram, by name.
for _, name in ipairs({ "getCredit", "loaded", "setCredit", "incCredit", "canCreditInc", "decCredit",
                        "getInsurance", "getBonus", "getBank", "logEvents", "logEventName", "logErrors",
                        "getErrorState", "clearErrorState", "statAdmin", "statAdminClear", "statOwner",
                        "getMeters", "getTouchCalib", "setTouchCalib", "sendCreditVLT", "busyCreditVLT",
                        "checkCreditVLT", "isErrorCreditVLT", "clrErrorCreditVLT", "setIdentity", "getIdentity",
                        "getCounters" }) do
    assert(type(sram[name]) == "function", name)
end
