-- Every integer argument of qm_game at the extremes: a card argument keeps
-- its low 8 bits, a suit its low 32 bits, and the rest is a clean error.
local qm = require("qm_game")

local function isRegular(card) return card >= 1 and card <= 52 end

sweep_integers{name = "card_value", call = qm.card_value, errors = {"card not assigned"},
      check = function(a, _, value)
          local card = a & 0xFF
          assert(value == (isRegular(card) and (card - 1) % 13 + 2 or card - 53), a)
      end}
sweep_integers{name = "card_suit", call = qm.card_suit, errors = {"card not assigned"},
      check = function(a, _, suit)
          local card = a & 0xFF
          assert(suit == (isRegular(card) and (card - 1) // 13 or 4), a)
      end}
sweep_integers{name = "card_make", arity = 2, call = qm.card_make,
      errors = {"bad suite id", "bad joker card value", "bad card value"},
      check = function(suit, value, card)
          assert(qm.card_suit(card) == suit & 0xFFFFFFFF and qm.card_value(card) == value & 0xFF, card)
      end}

sweep_integers{name = "deck_t", call = function(size) return qm.deck_t(size):get_avail_count() end,
      check = function(size, _, count) assert(count == size & 0xFF) end}
-- Each step with a full deck of 54 cards.
local deckErrors = {"unassigned cards", "card in deck", "no card in deck", "is not one of this deck's cards 1 ... 54"}
for _, method in ipairs({"return_card", "take_card", "have_card"}) do
    sweep_integers{name = method, call = function(card) local deck = qm.deck_t(54) return deck[method](deck, card) end,
          errors = deckErrors}
end
sweep_integers{name = "take_random_card", call = function(k) return qm.deck_t(54):take_random_card(function() return k end) end,
      errors = {"take card error 2"},
      check = function(k, _, card) assert(card >= 1 and card <= 54 and (k & 0xFF) < 54, k) end}

-- Hands: card entries, the wild value, and a length that a metamethod makes up.
local handErrors = {"bad card id", "card duplicate", "cards count"}
sweep_integers{name = "poker_comb_t:parse", arity = 2, call = function(card, wild) return qm.poker_comb_t():parse({card, 14}, wild) end,
      errors = handErrors}
sweep_integers{name = "poker_rus_comb_t:parse", call = function(card) return qm.poker_rus_comb_t():parse({card, 14, 27}) end,
      errors = handErrors}
sweep_integers{name = "hand length", call = function(length)
          local hand = setmetatable({}, {__len = function() return length end})
          return qm.poker_rus_comb_t():parse(hand)
      end,
      errors = {"bad card id"},
      check = function(length, _, result) assert(length <= 0 and result == nil) end}
