#pragma once
// Poker hand evaluation on card ids (see script/cards.h): one analysis of a
// hand, one classification into combinations, and the search for the best
// second combination that uses at least one card outside the first.
#include "script/cards.h"

#include <cstdint>
#include <vector>

namespace qm_game {

using Hand = std::vector<Card>;

enum CombCode : uint8_t {
    COMB_ROYAL_FLUSH = 0,
    COMB_STRAIGHT_FLUSH = 1,
    COMB_FOUR_OF_KIND = 2,
    COMB_FULL_HOUSE = 3,
    COMB_FLUSH = 4,
    COMB_STRAIGHT = 5,
    COMB_THREE_OF_KIND = 6,
    COMB_TWO_PAIRS = 7,
    COMB_ONE_PAIR = 8,
    COMB_ACE_KING = 9,
    COMB_NONE = 10,
};

// Counted cards are the regular cards whose value is not the wild value;
// jokers and wild cards enter no count, group, suit count or run.
struct hand_analysis_t {
    uint8_t flush_suit = 0;
    uint8_t flush_count = 0;
    uint8_t group1_value = 0, group1_count = 0;
    uint8_t group2_value = 0, group2_count = 0;
    uint8_t jokers = 0;
    uint8_t wild_count = 0;
    uint8_t wild_value = 0;
    uint8_t straight_top = 0;
    uint8_t straight_pos[5] = {};  // 0-based hand positions, top value first
    uint8_t sflush_top = 0;
    uint8_t sflush_pos[5] = {};
    uint8_t value_count[15] = {};
};

// One combination: positions (0-based) of its cards in the hand.
struct comb_result_t {
    uint8_t pos[5] = {};
    uint8_t count = 0;
    uint8_t comb = COMB_NONE;
    uint8_t max = 0;
};

// A card id read from a script's hand: the low 32 bits must lie in 1..100
// (53..100 are jokers), else "bad card id"; the id kept is the low 8 bits.
Card checkedHandCard(int64_t entry);

// Throws "card not assigned" for id 0 and "card duplicate" for a counted card seen twice.
void analyse_hand(const Hand& hand, uint8_t wild, hand_analysis_t& out);
// Stores the n cards of the value (last found first) at result.pos[offset..];
// jokers never match. Throws "int err 1" when fewer than n are found.
void find_cards_by_value(const Hand& hand, int value, int n, comb_result_t& result, int offset);
// The best combination of at most seven cards; "cards count" for more.
comb_result_t classify_hand(const Hand& hand, hand_analysis_t& scratch);

// The package's two evaluator classes.
class lua_poker_comb_t {
public:
    void parse(const Hand& hand, uint8_t wild);
    const hand_analysis_t& analysis() const { return analysis_; }

private:
    hand_analysis_t analysis_;
    Hand hand_;
};

class lua_poker_rus_comb_t {
public:
    // Classifies the hand and finds the second combination; see first() and second().
    void parse(const Hand& hand);
    const comb_result_t& first() const { return first_; }
    const comb_result_t& second() const { return second_; }

private:
    void find_two_combs();

    Hand hand_;
    Hand subHand_;
    std::vector<uint8_t> subToHand_;
    comb_result_t first_;
    comb_result_t second_;
    hand_analysis_t analysis_;
};

}  // namespace qm_game
