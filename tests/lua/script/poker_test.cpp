/*
 * Tests the poker hand classifier directly in C++ and then through the Lua package that exposes
 * it. The C++ part sweeps the five-card hands, compares how often each code occurs with known
 * counts and checks that the reported positions really form the combination. The Lua part hands
 * tables of card ids to evaluator objects and compares the results as flat text. Ids 1 to 52 go
 * through the values 2 to 14 suit by suit, so 1 is a two, 13 an ace and 14 the two of the next
 * suit. Positions count from 0 in C++ and from 1 in Lua.
 */
#include "lua/script/qm_game_lua.h"
#include "script/poker.h"

#include "tests/script/lua_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace {

using qm_game::comb_result_t;
using qm_game::Hand;

// Checks that the listed cards really make the combination the code claims.
::testing::AssertionResult positionsFitTheCode(const Hand& hand, const comb_result_t& r) {
    std::set<int> seen;
    std::vector<int> values, suits;
    for (int k = 0; k < r.count; ++k) {
        // A position must lie inside the hand and may appear once; insert() reports a repeat
        // through its second result.
        if (r.pos[k] >= hand.size() || !seen.insert(r.pos[k]).second)
            return ::testing::AssertionFailure() << "bad position " << int(r.pos[k]);
        values.push_back(qm_game::card_value(hand[r.pos[k]]));
        suits.push_back(qm_game::card_suit(hand[r.pos[k]]));
    }
    // Compares the half-open range from..to-1 with its first element, so (values, 3, 5) looks at
    // elements 3 and 4.
    auto allEqual = [](const std::vector<int>& v, size_t from, size_t to) {
        for (size_t i = from + 1; i < to; ++i)
            if (v[i] != v[from])
                return false;
        return true;
    };
    // Relies on the positions being listed from the highest card down. In the lowest straight the
    // ace counts as 1 but has the value 14: with max 5 the expected values are 5, 4, 3, 2 and then
    // 14.
    auto isRun = [&] {
        for (int k = 0; k < 5; ++k) {
            int expected = r.max - k;
            if (values[k] != (expected == 1 ? 14 : expected))
                return false;
        }
        return true;
    };
    bool ok = true;
    // The order of the positions is part of what is checked: the triple before the pair, the
    // higher pair before the lower, the ace before the king. A flush has no leading value and
    // reports max 0.
    switch (r.comb) {
        case qm_game::COMB_ROYAL_FLUSH: ok = r.max == 14 && isRun() && allEqual(suits, 0, 5); break;
        case qm_game::COMB_STRAIGHT_FLUSH: ok = r.max < 14 && isRun() && allEqual(suits, 0, 5); break;
        case qm_game::COMB_FOUR_OF_KIND: ok = r.count == 4 && allEqual(values, 0, 4) && values[0] == r.max; break;
        case qm_game::COMB_FULL_HOUSE:
            ok = allEqual(values, 0, 3) && allEqual(values, 3, 5) && values[0] == r.max && values[3] != r.max;
            break;
        case qm_game::COMB_FLUSH: ok = r.count == 5 && allEqual(suits, 0, 5) && r.max == 0; break;
        case qm_game::COMB_STRAIGHT: ok = r.count == 5 && isRun() && !allEqual(suits, 0, 5); break;
        case qm_game::COMB_THREE_OF_KIND: ok = r.count == 3 && allEqual(values, 0, 3) && values[0] == r.max; break;
        case qm_game::COMB_TWO_PAIRS:
            ok = allEqual(values, 0, 2) && allEqual(values, 2, 4) && values[0] == r.max && values[2] < r.max;
            break;
        case qm_game::COMB_ONE_PAIR: ok = r.count == 2 && allEqual(values, 0, 2) && values[0] == r.max; break;
        case qm_game::COMB_ACE_KING: ok = r.count == 2 && values[0] == 14 && values[1] == 13; break;
        case qm_game::COMB_NONE: ok = r.count == 0; break;
        // A code outside the list fails instead of passing unchecked.
        default: ok = false;
    }
    if (!ok)
        return ::testing::AssertionFailure() << "code " << int(r.comb) << " does not fit its cards";
    return ::testing::AssertionSuccess();
}

TEST(PokerClassify, AllFiveCardHandsMatchThePublishedFrequencies) {
    // The codes run from 0 for a royal flush to 10 for no combination, so they index the eleven
    // counters directly.
    std::array<long, 11> counts{};
    // One scratch object serves the whole sweep, so anything left over from an earlier hand would
    // show up as wrong counts.
    qm_game::hand_analysis_t scratch;
    Hand hand(5);
    long checked = 0;
    // Strictly rising ids visit each set of five cards once, 2,598,960 hands in total, which is
    // also the sum of the expected counts.
    for (int a = 1; a <= 52; ++a)
        for (int b = a + 1; b <= 52; ++b)
            for (int c = b + 1; c <= 52; ++c)
                for (int d = c + 1; d <= 52; ++d)
                    for (int e = d + 1; e <= 52; ++e) {
                        hand = {qm_game::Card(a), qm_game::Card(b), qm_game::Card(c), qm_game::Card(d),
                                qm_game::Card(e)};
                        comb_result_t r = qm_game::classify_hand(hand, scratch);
                        ++counts[r.comb];
                        // The listed cards are checked on every 7th hand to keep the sweep quick.
                        if (++checked % 7 == 0) {
                            // ASSERT ends the test at the first bad hand, where EXPECT could print
                            // a failure for each of the 371,280 hands checked.
                            ASSERT_TRUE(positionsFitTheCode(hand, r)) << a << " " << b << " " << c << " " << d << " " << e;
                        }
                    }
    EXPECT_EQ(counts[qm_game::COMB_ROYAL_FLUSH], 4);
    // Ten possible top values in four suits make 40 straight flushes, less the 4 royal ones.
    EXPECT_EQ(counts[qm_game::COMB_STRAIGHT_FLUSH], 36);
    EXPECT_EQ(counts[qm_game::COMB_FOUR_OF_KIND], 624);
    EXPECT_EQ(counts[qm_game::COMB_FULL_HOUSE], 3744);
    // Each suit has 1287 sets of five values, 10 of them straights: 4 * (1287 - 10) = 5108. In the
    // same way straights are 10 * (4^5 - 4) = 10200.
    EXPECT_EQ(counts[qm_game::COMB_FLUSH], 5108);
    EXPECT_EQ(counts[qm_game::COMB_STRAIGHT], 10200);
    EXPECT_EQ(counts[qm_game::COMB_THREE_OF_KIND], 54912);
    EXPECT_EQ(counts[qm_game::COMB_TWO_PAIRS], 123552);
    EXPECT_EQ(counts[qm_game::COMB_ONE_PAIR], 1098240);
    // High-card hands (1,302,540) split by holding an ace and a king: the other three ranks
    // come from the eleven below the king without making A-K-Q-J-10 (164 sets), and the
    // suits may be anything but a flush (4^5 - 4 = 1020).
    EXPECT_EQ(counts[qm_game::COMB_ACE_KING], 164 * 1020);
    EXPECT_EQ(counts[qm_game::COMB_NONE], 1302540 - 164 * 1020);
}

TEST(PokerClassify, SevenCardHandsFindTheBestFiveInside) {
    // Flush beats the straight that is also present; a straight flush beats four of a kind.
    qm_game::hand_analysis_t scratch;
    struct Case {
        Hand hand;
        int comb, max;
    } cases[] = {
        {{2, 4, 6, 8, 10, 22, 35}, qm_game::COMB_FLUSH, 0},           // 3 5 7 9 J of suit 0, 10 and J elsewhere
        {{5, 6, 7, 8, 9, 18, 31}, qm_game::COMB_STRAIGHT_FLUSH, 10},  // 6..10 of suit 0 and two more sixes
        {{1, 14, 27, 40, 2, 3, 4}, qm_game::COMB_FOUR_OF_KIND, 2},
        {{1, 14, 27, 2, 15, 28, 3}, qm_game::COMB_FULL_HOUSE, 3},     // two triples: the higher one leads
        {{1, 14, 2, 15, 3, 16, 30}, qm_game::COMB_TWO_PAIRS, 4},      // three pairs: the two highest
    };
    // max is a card value and not an id. In {1, 14, 27, 2, 15, 28, 3} the ids 2, 15 and 28 are
    // threes and 1, 14 and 27 are twos, so the full house reports 3. The scratch object is again
    // shared between hands of different shapes.
    for (const Case& c : cases) {
        comb_result_t r = qm_game::classify_hand(c.hand, scratch);
        EXPECT_EQ(r.comb, c.comb);
        EXPECT_EQ(r.max, c.max);
        EXPECT_TRUE(positionsFitTheCode(c.hand, r));
    }
}

TEST(PokerClassify, JokersAreNeverListedAsCardsOfAValue) {
    // Joker 55 has the "value" 55 - 53 = 2, yet the pair of twos is made of ids 1 and 14.
    qm_game::hand_analysis_t scratch;
    Hand hand = {55, 1, 14, 30, 45};
    comb_result_t r = qm_game::classify_hand(hand, scratch);
    EXPECT_EQ(r.comb, qm_game::COMB_ONE_PAIR);
    // Index 2 is id 14 and index 1 is id 1, the later card first. Counting the joker at index 0 as
    // a two would have made three of a kind.
    EXPECT_EQ(r.pos[0], 2);
    EXPECT_EQ(r.pos[1], 1);
}

class PokerLua : public ::testing::Test {
protected:
    // Opening the package leaves one value on the stack, which can go because the tests reach the
    // package through require(). show() writes code, max, count and then the positions, and joins
    // several combinations with ' / '. So "8,14,2,2,1" is one pair of aces, two cards, at
    // positions 2 and 1.
    void SetUp() override {
        qm_game::openQmGamePackage(lua.get());
        lua_pop(lua.get(), 1);
        lua.run(
            "function show(r) if r == nil then return 'nil' end local out = {} "
            "for i = 1, #r do local c = r[i] local t = {c.comb, c.max, c.count} "
            "for k = 1, c.count do t[#t + 1] = c[k] end out[#out + 1] = table.concat(t, ',') end "
            "return table.concat(out, ' / ') end");
    }
    // The argument is pasted in as Lua source, so it may be any expression, such as the
    // setmetatable() call below. Each call creates a new evaluator, and a Lua error comes back as
    // text starting with "error: ".
    std::string parse(const std::string& cards) {
        return lua.run("local q = require('qm_game') return show(q.poker_rus_comb_t():parse(" + cards + "))");
    }
    test_lua::State lua;
};

TEST_F(PokerLua, TwoCombinationsWithTheirPositions) {
    // {8, 22, 36, 50, 12, 25} has the values 9, 10, 11, 12, 13, 13, which gives the same straight
    // twice, once with the king at 5 and once at 6. {13, 1, 15, 3, 4} runs from ace to five, so
    // max is 5 and the ace comes last. The final table has no entries of its own: __len gives 2
    // and __index gives 13 and 26, two aces, so metamethods are honoured.
    const std::pair<const char*, const char*> cases[] = {
        {"{9, 10, 11, 12, 13}", "0,14,5,5,4,3,2,1"},
        {"{13, 1, 15, 3, 4}", "5,5,5,5,4,3,2,1"},
        {"{1, 3, 5, 7, 9}", "4,0,5,5,4,3,2,1"},
        {"{1, 14, 27, 40, 2}", "2,2,4,4,3,2,1"},
        {"{8, 22, 36, 50, 12, 25}", "5,13,5,5,4,3,2,1 / 5,13,5,6,4,3,2,1"},
        {"{13, 26, 2, 4, 6}", "8,14,2,2,1"},
        {"{13, 25, 2, 17, 32}", "9,14,2,1,2"},
        {"{53, 54, 1, 2, 3}", "nil"},
        {"{}", "nil"},
        {"{5}", "nil"},
        {"{1, 14, 2, 15, 30}", "7,3,4,4,3,2,1"},  // no second: nothing uses the five
        // Two triples: the full house of threes first, then the one of twos made with the sixth card.
        {"{1, 14, 2, 15, 28, 40}", "3,3,5,5,4,3,2,1 / 3,3,5,3,4,5,2,6"},
        {"{1, 2, 3, 4, 5, 6, 7, 8}", "error: test:1: cards count"},
        {"{0}", "error: test:1: bad card id"},
        {"{101}", "error: test:1: bad card id"},
        {"{1, nil, 3}", "error: test:1: bad card id"},
        {"{1, 1}", "error: test:1: card duplicate"},
        {"{4294967297}", "nil"},  // low 32 bits are 1
        {"{1, 'x'}", "error: test:1: bad argument #1 to 'parse' (card entry 2: integer expected, got string)"},
        {"setmetatable({}, {__len = function() return 2 end, __index = function(t, i) return i * 13 end})",
         "8,14,2,2,1"},
    };
    for (auto [cards, expected] : cases)
        EXPECT_EQ(parse(cards), expected) << cards;
}

TEST_F(PokerLua, EvaluatorsStartAfreshOnEveryParse) {
    // One evaluator parses a good hand, then fails inside pcall, then gets hands too small for a
    // combination. Two nils show that neither the old result nor the aborted input is kept.
    EXPECT_EQ(lua.run("local q = require('qm_game') local e = q.poker_rus_comb_t() e:parse({9, 10, 11, 12, 13}) "
                      "pcall(e.parse, e, {1, 1}) return show(e:parse({5})), show(e:parse({}))"),
              "nil|nil");
}

TEST_F(PokerLua, PlainEvaluatorAcceptsWildCardsAndAnyCount) {
    // An expected "" means that the chunk returned no values. {1, 1} is accepted with 2 as the
    // second argument and refused without it, whereas the wild card 53 may repeat without it. A
    // missing argument is caught by the argument check, while an explicit nil gets past it and
    // fails once its length is needed.
    const std::pair<const char*, const char*> cases[] = {
        {"return q.poker_comb_t():parse({1, 1}, 2)", ""},
        {"return q.poker_comb_t():parse({1, 1})", "error: test:1: card duplicate"},
        {"return q.poker_comb_t():parse({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 53, 53})", ""},
        {"return q.poker_comb_t():parse({1, 0})", "error: test:1: bad card id"},
        {"return q.poker_comb_t():parse()", "error: test:1: bad argument #1 to 'parse' (value expected)"},
        {"return q.poker_comb_t():parse(nil)", "error: attempt to get length of a nil value"},
    };
    for (auto [code, expected] : cases)
        EXPECT_EQ(lua.run(std::string("local q = require('qm_game') ") + code), expected) << code;
}

TEST_F(PokerLua, CombinationCodesAreReadOnlyConstants) {
    // Scripts can see the numbers themselves, so renumbering the codes would break them; a lower
    // code is a stronger hand.
    EXPECT_EQ(lua.run("local c = require('qm_game').poker_rus_comb_t return c.COMB_ROYAL_FLUSH, c.COMB_FLUSH, "
                      "c.COMB_ACE_KING, c.COMB_NONE"),
              "0|4|9|10");
    EXPECT_EQ(lua.run("require('qm_game').poker_rus_comb_t.COMB_NONE = 1"),
              "error: test:1: property 'static_class<qm_game.poker_rus_comb_t>.COMB_NONE' is read-only");
}

}  // namespace
