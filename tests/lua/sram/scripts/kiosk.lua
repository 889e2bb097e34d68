-- The kiosk credit through sram: sending a change, the query under way,
-- re-sending the open transfer, and the two kiosk error states.
local function fails(text, ...)
    local ok, err = pcall(...)
    assert(not ok and string.find(err, text, 1, true), tostring(err))
end

-- Arguments are checked before anything is sent.
fails("wrong arg type", sram.sendCreditVLT)
fails("wrong arg type", sram.sendCreditVLT, nil)
fails("wrong arg type", sram.sendCreditVLT, true)
fails("wrong arg type", sram.sendCreditVLT, {})
fails("wrong arg str", sram.sendCreditVLT, "OUT_ALL")
fails("wrong arg str", sram.sendCreditVLT, "5")
fails("number has no integer representation", sram.sendCreditVLT, 1.5)
-- An amount beyond 32 bits is refused, never sent as its low 32 bits
-- (2^32 + 5 went out as a credit in of 5, -2^32 as a credit out of 0).
for _, n in ipairs({4294967296, 4294967301, -4294967296, 2^40 // 1, math.maxinteger, math.mininteger}) do
    fails("bad parameter: 'amount'", sram.sendCreditVLT, n)
end

-- Without a board object and a local server (mode 0) every change is refused.
local ok, code = sram.sendCreditVLT(100)
assert(ok == false and code == 2)
assert(sram.busyCreditVLT() == false)
assert(sram.checkCreditVLT() == 0)
assert(sram.getCredit() == 0)

-- Mode 3: sent to the service, booked when it confirms.
kiosk_test.use()
ok, code = sram.sendCreditVLT(0)
assert(ok == false and code == 2)
assert(kiosk_test.count() == 0)

ok, code = sram.sendCreditVLT(250)
assert(ok == true and code == 0)
local sent = kiosk_test.sent()
assert(sent.inCredit == 250 and sent.outCredit == nil and sent.from == sram.CreditFrom.key)
assert(sent.x_k1 and sent.x_k2 and sent.x_sn == 0x0BEEF and sent.check == nil and #sent.data == 24)
assert(sram.busyCreditVLT() == true)
ok, code = sram.sendCreditVLT(5)
assert(ok == false and code == 1)
assert(sram.checkCreditVLT() == 2)

-- A failed exchange ends the query with the kiosk error of its amount; the
-- open transfer stays (the service may have booked it) and goes again with
-- check, and is booked once when confirmed.
kiosk_test.fail()
assert(sram.busyCreditVLT() == false)
assert(sram.isErrorCreditVLT() == true)
local errors = sram.logErrors()
assert(errors[#errors].i == 27 and errors[#errors].v == 250)
ok, code = sram.sendCreditVLT(5)
assert(ok == false and code == 2)  -- the transfer of 250 is still open
assert(sram.checkCreditVLT() == 1)
assert(kiosk_test.count() == 2)
sent = kiosk_test.sent()
assert(sent.check == true and sent.inCredit == 250 and sent.x_k1)
assert(sram.busyCreditVLT() == true)

-- Confirmed: the meters book it, the balance stays.
kiosk_test.answer(1)
assert(sram.busyCreditVLT() == false)
assert(sram.checkCreditVLT() == 0)
assert(sram.getCredit() == 0)
assert(sram.statAdmin().hand_in.v == 250)
sram.clrErrorCreditVLT()
assert(sram.isErrorCreditVLT() == false)

-- All credit out, refused: error state 28 with 0; clearing keeps other states.
memory_test.setErrorState(35, 1)
ok, code = sram.sendCreditVLT("out_all")
assert(ok and code == 0)
sent = kiosk_test.sent()
assert(sent.outCredit == -1 and sent.inCredit == nil and sent.x_k1 == nil)
kiosk_test.answer(4)
assert(sram.isErrorCreditVLT() == true)
errors = sram.logErrors()
assert(errors[#errors].i == 28 and errors[#errors].v == 0)
sram.clrErrorCreditVLT()
assert(sram.isErrorCreditVLT() == false)
assert(sram.getErrorState() == 35)

-- Credit out of a given amount, refused: error state 28 with the amount.
ok = sram.sendCreditVLT(-40)
assert(ok and kiosk_test.sent().outCredit == 40)
kiosk_test.answer(2)
errors = sram.logErrors()
assert(errors[#errors].i == 28 and errors[#errors].v == 40)
assert(sram.isErrorCreditVLT())
sram.clrErrorCreditVLT()

-- An answer the terminal cannot take: error state 36, the transfer stays open.
ok = sram.sendCreditVLT(60)
assert(ok)
kiosk_test.answer(1, {inCredit = 61})
assert(sram.getErrorState() == 35)
errors = sram.logErrors()
assert(errors[#errors].i == 36)
assert(sram.statAdmin().hand_in.v == 250)

-- The empty transfer; after the host's release a new kiosk credit finds the
-- open transfer in the memory and sends it again.
kiosk_test.release()
assert(sram.busyCreditVLT() == false)
ok, code = sram.sendCreditVLT("register")
assert(ok == false and code == 2)  -- the transfer of 60 is still open
assert(sram.checkCreditVLT() == 1)
sent = kiosk_test.sent()
assert(sent.check == true and sent.inCredit == 60)
kiosk_test.answer(7)
assert(sram.statAdmin().hand_in.v == 310)
ok, code = sram.sendCreditVLT("register")
assert(ok and code == 0)
sent = kiosk_test.sent()
assert(sent.from == 18 and sent.inCredit == nil and sent.outCredit == nil and sent.data)

-- The largest amount that fits is taken as it is: out_all's.
kiosk_test.answer(1)
ok, code = sram.sendCreditVLT(-4294967295)
assert(ok and code == 0, tostring(code))
sent = kiosk_test.sent()
assert(sent.outCredit == -1 and sent.inCredit == nil)
kiosk_test.answer(4)
sram.clrErrorCreditVLT()
-- A refused amount sends nothing.
local sentBefore = kiosk_test.count()
fails("bad parameter: 'amount'", sram.sendCreditVLT, 4294967296 + 250)
assert(kiosk_test.count() == sentBefore and sram.busyCreditVLT() == false)
