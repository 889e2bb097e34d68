-- The cabinet's credit and two of its meters, read from the accounting
-- memory (sram): it keeps them in its image file, so a restart of the
-- process, or a kill, brings the same figures back. Nil when the accounting
-- memory is not part of this build.
local accounts = {}

-- What the buttons book: a bill in, a bet out of the credit, a win into it.
accounts.INSERT = 100
accounts.BET = 10
accounts.WIN = 20

local function figures()
    local counters = sram.getCounters()
    return sram.getCredit(), counters.meter_left_bet, counters.meter_left_win
end

function accounts.describe()
    local credit, bets, wins = figures()
    return string.format("credit %d, bet meter %d, win meter %d", credit, bets, wins)
end

function accounts.open()
    if not sram then
        oxy.log("demo: the accounting memory is not part of this build; no credit shown")
        return nil
    end
    if not sram.loaded() then
        oxy.log("demo: the accounting memory is not loaded (error ", tostring((sram.getErrorState())), ")")
    end
    oxy.log("demo: kept figures: ", accounts.describe())
    local F = sram.CreditFrom
    local bookings = {
        insert = function() return sram.incCredit(accounts.INSERT, F.bill) end,
        bet = function() return sram.decCredit(accounts.BET, F.bet) end,
        win = function() return sram.incCredit(accounts.WIN, F.win) end,
    }
    return {
        describe = accounts.describe,
        -- Books one of "insert", "bet" and "win"; a refusal (a bet without
        -- the credit for it) changes nothing.
        book = function(what)
            local booked = bookings[what]()
            local now = accounts.describe()
            if booked then
                oxy.log("demo: booked ", what, ": ", now)
                if what == "win" and accounts.onWin then
                    accounts.onWin()
                end
            else
                oxy.log("demo: ", what, " refused: ", now)
            end
            return now
        end,
    }
end

return accounts
