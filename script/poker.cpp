/*
 * Turns card ids into counts, groups and runs, then tests those facts from the strongest
 * combination to the weakest and gives the hand positions of the cards that form it. analyse_hand
 * resets the hand_analysis_t it fills, so one object can serve many calls. classify_hand runs it
 * without a wild value and reads the outcome. The search for a second combination classifies
 * smaller hands and maps their positions back to the full one. Bad cards end a call with an
 * exception.
 */
#include "script/poker.h"

#include <cstring>
#include <stdexcept>

namespace qm_game {
namespace {

constexpr int kSuits = 4;
// Tables are indexed by the card value itself, with the ace at 14, hence 15 slots.
constexpr int kValues = 15;

bool isJoker(Card card) { return card > kLastRegularCard; }

// Value of run member k (0 = top) of the run whose lowest value is q; q = 1 is the ace.
int runValue(int q, int k) {
    // For q = 1 the members are 5, 4, 3, 2 and 1, and the 1 becomes 14, so the ace closes the
    // lowest run.
    int v = q + 4 - k;
    return v == 1 ? 14 : v;
}

// Finds the highest run and the highest straight flush among the counted cards.
void findRuns(const uint8_t table[kValues][kSuits], hand_analysis_t& a) {
    // The two searches end separately: with 5 to 9 in one suit and a 10 of another, the straight
    // has top 10 but the straight flush top 9.
    bool haveStraight = false, haveFlush = false;
    for (int q = 10; q >= 1 && !(haveStraight && haveFlush); --q) {
        bool exists = true;
        for (int k = 0; k < 5 && exists; ++k)
            exists = a.value_count[runValue(q, k)] > 0;
        if (!exists)
            continue;
        int flushSuit = -1;
        for (int s = 0; s < kSuits && flushSuit < 0; ++s) {
            bool all = true;
            for (int k = 0; k < 5 && all; ++k)
                all = table[runValue(q, k)][s] != 0;
            if (all)
                flushSuit = s;
        }
        uint8_t pos[5];
        for (int k = 0; k < 5; ++k) {
            int v = runValue(q, k);
            int s = flushSuit;
            // Without a common suit, each value takes its first suit present. The scan needs no
            // bound because the check above proved that every value of the run has a card.
            if (s < 0)
                for (s = 0; table[v][s] == 0; ++s) {
                }
            pos[k] = static_cast<uint8_t>(table[v][s] - 1);
        }
        if (flushSuit >= 0 && !haveFlush) {
            haveFlush = true;
            a.sflush_top = static_cast<uint8_t>(q + 4);
            std::memcpy(a.sflush_pos, pos, sizeof pos);
        }
        if (!haveStraight) {
            haveStraight = true;
            a.straight_top = static_cast<uint8_t>(q + 4);
            std::memcpy(a.straight_pos, pos, sizeof pos);
        }
    }
}

// Strict comparisons while going down from the ace let the higher value win a tie: K K 9 9 4 gives
// group 1 = 13 and group 2 = 9, each with count 2.
void takeGroups(hand_analysis_t& a) {
    for (int v = 14; v >= 2; --v) {
        if (a.value_count[v] > a.group1_count) {
            a.group1_count = a.value_count[v];
            a.group1_value = static_cast<uint8_t>(v);
        }
    }
    for (int v = 14; v >= 2; --v) {
        if (v != a.group1_value && a.value_count[v] > a.group2_count) {
            a.group2_count = a.value_count[v];
            a.group2_value = static_cast<uint8_t>(v);
        }
    }
}

comb_result_t withCode(uint8_t comb, uint8_t count, uint8_t max) {
    comb_result_t r;
    r.comb = comb;
    r.count = count;
    r.max = max;
    return r;
}

}  // namespace

Card checkedHandCard(int64_t entry) {
    // Only the low 32 bits count: -1 becomes 4294967295 and is refused, while 2^32 + 5 is read as
    // 5.
    uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(entry));
    if (low < 1 || low > 100)
        throw std::runtime_error("bad card id");
    return static_cast<Card>(low);
}

void analyse_hand(const Hand& hand, uint8_t wild, hand_analysis_t& a) {
    a = hand_analysis_t();
    if (hand.empty())
        return;
    a.wild_value = wild;
    uint8_t table[kValues][kSuits] = {};
    uint8_t suitCount[kSuits] = {};
    for (size_t p = 0; p < hand.size(); ++p) {
        Card card = hand[p];
        if (isJoker(card)) {
            ++a.jokers;
            continue;
        }
        if (card == kNoCard)
            throw std::runtime_error("card not assigned");
        int v = card_value(card), s = card_suit(card);
        // A wild value of 0 means no wild cards. Wild cards leave before the duplicate check, so
        // repeated ones are accepted.
        if (wild != 0 && v == wild) {
            ++a.wild_count;
            continue;
        }
        ++a.value_count[v];
        if (table[v][s] != 0)
            throw std::runtime_error("card duplicate");
        // Positions are stored plus one, so that 0 can mean that the card is absent.
        table[v][s] = static_cast<uint8_t>(p + 1);
        if (++suitCount[s] > a.flush_count) {
            a.flush_count = suitCount[s];
            a.flush_suit = static_cast<uint8_t>(s);
        }
    }
    takeGroups(a);
    if (hand.size() >= 5)
        findRuns(table, a);
}

// Slots fill from the back: n = 2 and offset = 3 put the first match in pos[4] and the second in
// pos[3]. offset + n must not exceed 5.
void find_cards_by_value(const Hand& hand, int value, int n, comb_result_t& result, int offset) {
    int found = 0;
    for (size_t p = 0; p < hand.size() && found < n; ++p) {
        Card card = hand[p];
        if (card == kNoCard)
            throw std::runtime_error("card not assigned");
        // A joker's id - 53 can equal a regular value; it is still no card of that value.
        if (isJoker(card) || card_value(card) != value)
            continue;
        ++found;
        result.pos[offset + n - found] = static_cast<uint8_t>(p);
    }
    if (found < n)
        throw std::runtime_error("int err 1");
}

comb_result_t classify_hand(const Hand& hand, hand_analysis_t& a) {
    // Seven cards cannot hold two flushes, and their positions fit the used array of
    // find_two_combs.
    if (hand.size() > 7)
        throw std::runtime_error("cards count");
    analyse_hand(hand, 0, a);
    if (a.sflush_top == 14) {
        comb_result_t r = withCode(COMB_ROYAL_FLUSH, 5, 14);
        std::memcpy(r.pos, a.sflush_pos, 5);
        return r;
    }
    if (a.sflush_top != 0) {
        comb_result_t r = withCode(COMB_STRAIGHT_FLUSH, 5, a.sflush_top);
        std::memcpy(r.pos, a.sflush_pos, 5);
        return r;
    }
    if (a.group1_count == 4) {
        comb_result_t r = withCode(COMB_FOUR_OF_KIND, 4, a.group1_value);
        find_cards_by_value(hand, a.group1_value, 4, r, 0);
        return r;
    }
    // Four of a kind is already handled, so group 1 has three cards here. Group 2 may also be a
    // triple, of which two cards are taken: K K K 9 9 9 2 gives kings over nines.
    if (a.group1_count > 2 && a.group2_count > 1) {
        comb_result_t r = withCode(COMB_FULL_HOUSE, 5, a.group1_value);
        find_cards_by_value(hand, a.group1_value, 3, r, 0);
        find_cards_by_value(hand, a.group2_value, 2, r, 3);
        return r;
    }
    if (a.flush_count > 4) {
        comb_result_t r = withCode(COMB_FLUSH, 5, 0);
        int stored = 0;
        // Takes the first five cards of the suit in hand order, filling from pos[4] down to
        // pos[0].
        for (size_t p = 0; p < hand.size() && stored < 5; ++p) {
            if (isJoker(hand[p]) || card_suit(hand[p]) != a.flush_suit)
                continue;
            ++stored;
            r.pos[5 - stored] = static_cast<uint8_t>(p);
        }
        if (stored < 5)
            throw std::runtime_error("int err 2");
        return r;
    }
    if (a.straight_top != 0) {
        comb_result_t r = withCode(COMB_STRAIGHT, 5, a.straight_top);
        std::memcpy(r.pos, a.straight_pos, 5);
        return r;
    }
    if (a.group1_count == 3) {
        comb_result_t r = withCode(COMB_THREE_OF_KIND, 3, a.group1_value);
        find_cards_by_value(hand, a.group1_value, 3, r, 0);
        return r;
    }
    // A hand without counted cards, empty or all jokers, also comes here and ends as COMB_NONE.
    if (a.group1_count <= 1) {
        if (a.value_count[14] > 0 && a.value_count[13] > 0) {
            comb_result_t r = withCode(COMB_ACE_KING, 2, 14);
            find_cards_by_value(hand, 14, 1, r, 0);
            find_cards_by_value(hand, 13, 1, r, 1);
            return r;
        }
        return withCode(COMB_NONE, 0, 0);
    }
    // Group 1 is a pair from here on. Of three pairs, the two highest are used.
    if (a.group2_count > 1) {
        comb_result_t r = withCode(COMB_TWO_PAIRS, 4, a.group1_value);
        find_cards_by_value(hand, a.group1_value, 2, r, 0);
        find_cards_by_value(hand, a.group2_value, 2, r, 2);
        return r;
    }
    comb_result_t r = withCode(COMB_ONE_PAIR, 2, a.group1_value);
    find_cards_by_value(hand, a.group1_value, 2, r, 0);
    return r;
}

// When the analysis throws, analysis_ keeps partial counts of the new hand and nothing of the
// earlier one.
void lua_poker_comb_t::parse(const Hand& hand, uint8_t wild) {
    hand_.clear();
    analysis_ = hand_analysis_t();
    hand_ = hand;
    analyse_hand(hand_, wild, analysis_);
}

void lua_poker_rus_comb_t::parse(const Hand& hand) {
    // Nothing of a previous hand survives, also when this one fails.
    hand_ = hand;
    first_ = comb_result_t();
    second_ = comb_result_t();
    find_two_combs();
}

// Tries the cards outside the first combination together with parts of it. For K K K K 5 5 2, mask
// 0 finds the pair of fives, and mask 7 adds three kings for a full house, which becomes the
// second.
void lua_poker_rus_comb_t::find_two_combs() {
    first_ = classify_hand(hand_, analysis_);
    // If the first combination is missing or uses the whole hand, no second one can exist, and
    // second_ stays COMB_NONE.
    if (first_.count == 0 || first_.count >= hand_.size())
        return;
    bool used[8] = {};
    for (int j = 0; j < first_.count; ++j)
        used[first_.pos[j]] = true;
    Hand rest;
    std::vector<uint8_t> restPos;
    for (size_t p = 0; p < hand_.size(); ++p) {
        if (!used[p]) {
            rest.push_back(hand_[p]);
            restPos.push_back(static_cast<uint8_t>(p));
        }
    }
    // The full set is left out because it would rebuild the whole hand; a first combination of 5
    // cards gives masks 0 to 30.
    const unsigned masks = (1u << first_.count) - 1;  // every proper subset of the first's cards
    for (unsigned mask = 0; mask < masks; ++mask) {
        subHand_ = rest;
        subToHand_ = restPos;
        for (int j = 0; j < first_.count; ++j) {
            if (mask & (1u << j)) {
                subHand_.push_back(hand_[first_.pos[j]]);
                subToHand_.push_back(first_.pos[j]);
            }
        }
        // analysis_ is only scratch here and is overwritten in each round.
        comb_result_t t = classify_hand(subHand_, analysis_);
        if (t.count == 0)
            continue;
        bool outside = false;
        for (int k = 0; k < t.count; ++k) {
            // Positions in subHand_ must become positions in hand_ before used can be consulted.
            t.pos[k] = subToHand_[t.pos[k]];
            outside = outside || !used[t.pos[k]];
        }
        // A lower code is stronger, and on equal codes the earlier mask stays.
        if (outside && (second_.count == 0 || t.comb < second_.comb))
            second_ = t;
    }
}

}  // namespace qm_game
