-- The cabinet's credit, read from the accounting memory (sram), and the
-- game's own figures of what was played and won. The accounting memory
-- keeps no totals of bets and wins (its bet and win counters are pulses
-- still to go out to the cabinet's meters, back to 0 once the board has sent
-- them), so the game counts them itself, beside each booking, in a
-- flat-memory image it saves on every change. Both are kept in files, so a
-- restart of the process, or a kill, brings the same figures back. Nil when
-- the accounting memory is not part of this build.
local accounts = {}

-- What the buttons book: a bill in, a bet out of the credit, a win into it.
accounts.INSERT = 100
accounts.BET = 10
accounts.WIN = 20

-- The game's own figures: played and won, in the image "demo_figures".
local storage, own

local function openOwnFigures()
    storage = oxy.flat_memory.Storage("demo_figures")
    own = storage:create_Map()
    own.played = storage:create("uint64")
    own.won = storage:create("uint64")
    -- A file that could not be read is not saved over until a load reads it.
    local loaded, why = storage:load()
    if not loaded then
        oxy.log("demo: the game's figures could not be read: ", tostring(why))
    end
end

-- Adds to one of the game's own figures and saves the image at once.
local function count(figure, amount)
    storage:LOCK(function() own[figure] = own[figure] + amount end)
    local saved, why = storage:save()
    if not saved then
        oxy.log("demo: the game's figures could not be saved: ", tostring(why))
    end
end

-- The credit, and what the game counted as played and won.
function accounts.figures()
    if not own then
        openOwnFigures()
    end
    return sram.getCredit(), own.played, own.won
end

function accounts.describe()
    return string.format("credit %d, played %d, won %d", accounts.figures())
end

function accounts.open()
    if not sram then
        oxy.log("demo: the accounting memory is not part of this build; no credit shown")
        return nil
    end
    if not sram.loaded() then
        oxy.log("demo: the accounting memory is not loaded (error ", tostring((sram.getErrorState())), ")")
    end
    openOwnFigures()
    oxy.log("demo: kept figures: ", accounts.describe())
    local F = sram.CreditFrom
    local bookings = {
        insert = function() return sram.incCredit(accounts.INSERT, F.bill) end,
        bet = function()
            local booked = sram.decCredit(accounts.BET, F.bet)
            if booked then count("played", accounts.BET) end
            return booked
        end,
        win = function()
            local booked = sram.incCredit(accounts.WIN, F.win)
            if booked then count("won", accounts.WIN) end
            return booked
        end,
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
