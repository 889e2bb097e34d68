/*
 * Checks the card numbering and the deck twice, first directly in C++ and then through the qm_game
 * package as scripts see it. The C++ tests expect exceptions, while the Lua tests compare one
 * string per script: the results joined with "|", or "error: " and the message. The Lua fixture
 * opens the package in a state of its own, and its run helper loads the package into the local q
 * before the given code.
 */
#include "lua/script/qm_game_lua.h"
#include "script/cards.h"

#include "tests/script/lua_harness.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Turns a throw into its message and a missing throw into "no error". A lambda passed here can't
// capture, since the parameter is a plain function pointer.
std::string errorOf(void (*action)()) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(Cards, EveryRegularCardDecodesAndEncodesBack) {
    // Each suit takes 13 numbers with values 2 to 14: card 13 is suit 0, value 14, and card 14
    // opens suit 1. From 53 on the suit is 4 and the value is the distance from 53, so card 60
    // gives 7.
    for (int id = 1; id <= 52; ++id) {
        int suit = qm_game::card_suit(static_cast<qm_game::Card>(id));
        int value = qm_game::card_value(static_cast<qm_game::Card>(id));
        EXPECT_GE(value, 2);
        EXPECT_LE(value, 14);
        EXPECT_EQ(qm_game::card_make(static_cast<uint32_t>(suit), static_cast<uint8_t>(value)), id);
    }
    EXPECT_EQ(qm_game::card_value(13), 14);
    EXPECT_EQ(qm_game::card_suit(14), 1);
    EXPECT_EQ(qm_game::card_value(60), 7);
    EXPECT_EQ(qm_game::card_suit(255), 4);
    EXPECT_EQ(errorOf([] { qm_game::card_value(0); }), "card not assigned");
    EXPECT_EQ(errorOf([] { qm_game::card_suit(0); }), "card not assigned");
}

TEST(Deck, TakeAndReturnKeepTheCountAndRejectBadCards) {
    qm_game::lua_deck_t deck;
    EXPECT_EQ(deck.get_avail_count(), 52);
    deck.take_card(5);
    deck.take_card(52);
    EXPECT_EQ(deck.get_avail_count(), 50);
    EXPECT_FALSE(deck.have_card(5));
    // The exception type tells the cases apart: 5 belongs to the deck but is already taken, while
    // 53 lies outside a deck of 52.
    EXPECT_THROW(deck.take_card(5), std::runtime_error);
    EXPECT_THROW(deck.take_card(53), std::out_of_range);
    EXPECT_EQ(deck.get_avail_count(), 50);  // failures change nothing
    deck.return_card(5);
    EXPECT_TRUE(deck.have_card(5));
    deck.return_all();
    EXPECT_EQ(deck.get_avail_count(), 52);
}

TEST(Deck, RandomIndexCountsFromTheHighestCardInTheDeck) {
    qm_game::lua_deck_t deck;
    deck.take_card(52);
    // Taking 52 leaves 51 cards, so index 0 is card 51. The two draws bring the count to 49, where
    // the last valid index is 48, and 49 throws without taking a card.
    EXPECT_EQ(deck.takeCardAt(0), 51);
    EXPECT_EQ(deck.takeCardAt(49), 1);  // avail was 50: the last index names the lowest card
    EXPECT_EQ(deck.get_avail_count(), 49);
    EXPECT_THROW(deck.takeCardAt(49), std::runtime_error);
    EXPECT_EQ(deck.get_avail_count(), 49);
}

class QmGameLua : public ::testing::Test {
protected:
    void SetUp() override {
        qm_game::openQmGamePackage(lua.get());
        lua_pop(lua.get(), 1);
    }
    // The prefix stays on the chunk's first line, so errors in one-line code are reported at
    // test:1.
    std::string run(const std::string& code) { return lua.run("local q = require('qm_game') " + code); }
    test_lua::State lua;
};

TEST_F(QmGameLua, PackageIsReachedByRequireOnly) {
    EXPECT_EQ(lua.run("return qm_game"), "nil");
    EXPECT_EQ(lua.run("return type(require('qm_game').deck_t)"), "table");
}

TEST_F(QmGameLua, CardFunctions) {
    // Values and card numbers keep their low 8 bits: 258 is value 2, 257 is card 1, and 256 is
    // card 0, which is refused. card_make allows suit 4 only the values 0 and 1, though card_value
    // still reads 60 as 7.
    const std::pair<const char*, const char*> cases[] = {
        {"return q.card_make(0, 2), q.card_make(3, 14), q.card_make(4, 0), q.card_make(4, 1)", "1|52|53|54"},
        {"return q.card_make(0, 258)", "1"},
        {"return q.card_make(5, 2)", "error: test:1: bad suite id"},
        {"return q.card_make(-1, 2)", "error: test:1: bad suite id"},
        {"return q.card_make(4, 2)", "error: test:1: bad joker card value"},
        {"return q.card_make(0, 1)", "error: test:1: bad card value"},
        {"return q.card_make(0, 15)", "error: test:1: bad card value"},
        {"return q.card_value(13), q.card_value(14), q.card_value(53), q.card_value(54)", "14|2|0|1"},
        {"return q.card_value(60), q.card_suit(60), q.card_value(257), q.card_suit(52)", "7|4|2|3"},
        {"return q.card_value(256)", "error: test:1: card not assigned"},
        {"return q.card_value(1.5)", "error: test:1: bad argument #1 to 'card_value' (number has no integer representation)"},
    };
    for (auto [code, expected] : cases)
        EXPECT_EQ(run(code), expected) << code;
}

TEST_F(QmGameLua, DeckMembers) {
    // The deck size is cut to 8 bits too, so 300 gives 44 cards. A card number is cut before it is
    // checked: 256 arrives as 0 and is reported as unassigned, while -1 arrives as 255 and is out
    // of range.
    const std::pair<const char*, const char*> cases[] = {
        {"local d = q.deck_t() return d:get_avail_count(), d:have_card(1), d:have_card(52)", "52|true|true"},
        {"local d = q.deck_t() return d:have_card(53)",
         "error: test:1: card 53 (a card argument is taken as its low 8 bits) is not one of this deck's cards 1 ... 52"},
        // A card beyond the deck names itself and the cards the deck holds.
        {"return q.deck_t():have_card(-1)",
         "error: test:1: card 255 (a card argument is taken as its low 8 bits) is not one of this deck's cards 1 ... 52"},
        {"q.deck_t():take_card(-1)", "error: test:1: take card error: card 255 (a card argument is taken as its low 8 "
                                     "bits) is not one of this deck's cards 1 ... 52"},
        {"q.deck_t(10):return_card(-2)", "error: test:1: return card error: card 254 (a card argument is taken as its "
                                         "low 8 bits) is not one of this deck's cards 1 ... 10"},
        {"local d = q.deck_t(54) return d:get_avail_count(), d:have_card(53), d:have_card(54)", "54|true|true"},
        {"return q.deck_t(300):get_avail_count()", "44"},
        {"return q.deck_t(0):take_random_card(function() return 0 end)", "error: test:1: take card error: no cards"},
        {"return q.deck_t(0):have_card(1)",
         "error: test:1: card 1 (a card argument is taken as its low 8 bits): this deck has no cards"},
        {"local d = q.deck_t() d:take_card(5) d:take_card(5)", "error: test:1: take card error: no card in deck"},
        {"local d = q.deck_t() d:return_card(5)", "error: test:1: return card error: card in deck"},
        {"q.deck_t():take_card(0)", "error: test:1: take card error: unassigned cards"},
        {"q.deck_t():return_card(256)", "error: test:1: return card error: unassigned cards"},
        {"q.deck_t():have_card(0)", "error: test:1: unassigned cards"},
        {"local d = q.deck_t() d:take_card(1) d:take_card(2) local a = d:get_avail_count() d:return_all() "
         "return a, d:get_avail_count()",
         "50|52"},
        {"local d = q.deck_t() d:take_card(7) d:return_card(7) return d:have_card(7), d:get_avail_count()", "true|52"},
    };
    for (auto [code, expected] : cases)
        EXPECT_EQ(run(code), expected) << code;
}

TEST_F(QmGameLua, RandomFunctionAloneDecidesTheDraw) {
    // The function receives the lowest and highest index, 0 and 51 for a full deck, and its result
    // counts down from the highest card: 3 gives 52 - 3 = 49. That result is cut to 8 bits before
    // the range check, so 256 acts as 0 and draws 52, while -1 acts as 255 and fails.
    const std::pair<const char*, const char*> cases[] = {
        {"return q.deck_t():take_random_card(function() return 0 end)", "52"},
        {"return q.deck_t():take_random_card(function() return 51 end)", "1"},
        {"return q.deck_t():take_random_card(function() return 52 end)", "error: test:1: take card error 2"},
        {"return q.deck_t():take_random_card(function() return 256 end)", "52"},
        {"return q.deck_t():take_random_card(function() return -1 end)", "error: test:1: take card error 2"},
        {"local a, b return q.deck_t():take_random_card(function(x, y) a, b = x, y return 3 end), a, b", "49|0|51"},
        {"local d = q.deck_t() d:take_random_card(function() return 0 end) return d:have_card(52), d:get_avail_count()",
         "false|51"},
    };
    for (auto [code, expected] : cases)
        EXPECT_EQ(run(code), expected) << code;
}

TEST_F(QmGameLua, FailingRandomFunctionLeavesTheDeckWhole) {
    std::string result = run(
        "local d = q.deck_t() "
        "local ok, err = pcall(d.take_random_card, d, function() error('dice broke') end) "
        "return err, d:get_avail_count()");
    // The traceback after the message can vary, so only the start is compared; the tail "|52"
    // shows that no card left the deck.
    EXPECT_EQ(result.rfind("test:1: dice broke\nstack traceback:", 0), 0u) << result;
    EXPECT_EQ(result.substr(result.size() - 3), "|52");
    // A table as error value becomes "unknown error"; a number reaches the script as a string,
    // which err:sub below relies on.
    EXPECT_EQ(run("local d = q.deck_t() local ok, err = pcall(d.take_random_card, d, function() error({}) end) "
                  "return err"),
              "unknown error");
    EXPECT_EQ(run("local d = q.deck_t() local ok, err = pcall(d.take_random_card, d, function() error(42) end) "
                  "return err:sub(1, 2)"),
              "42");
    EXPECT_EQ(run("return q.deck_t():take_random_card(function() return 'x' end)"),
              "error: test:1: bad result from the random function (integer expected, got string)");
}

// A traceback that fails itself keeps the random function's own error.
TEST_F(QmGameLua, FailingTracebackKeepsTheRandomFunctionsError) {
    // This replaces the function in the fixture's own Lua state, which is built anew for each
    // test, so other tests keep theirs.
    EXPECT_EQ(run("debug.traceback = function() error('no traceback') end local d = q.deck_t() "
                  "local ok, err = pcall(d.take_random_card, d, function() error('dice broke') end) "
                  "return err, d:get_avail_count()"),
              "test:1: dice broke|52");
}

TEST_F(QmGameLua, MethodsCheckTheirObject) {
    // Called with a dot, the method gets 5 in the place of its deck.
    EXPECT_EQ(run("return q.deck_t().take_card(5, 1)").rfind("error: test:1: bad argument #1 to 'take_card'", 0), 0u);
    EXPECT_EQ(run("q.deck_t.extra = 1"),
              "error: test:1: property 'static_class<qm_game.deck_t>.extra' is not found or not writable");
}

}  // namespace
