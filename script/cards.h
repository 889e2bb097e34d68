#pragma once
// One-byte card codes and the card deck of the card-game package.
//   0        no card
//   1..52    suit * 13 + value - 1, suit 0..3, value 2..14 (13 king, 14 ace)
//   53, 54   the jokers (suit 4, joker value 0 and 1)
//   55..255  handled like jokers: suit 4, value id - 53
#include <cstdint>
#include <functional>
#include <vector>

namespace qm_game {

using Card = uint8_t;

constexpr Card kNoCard = 0;
constexpr Card kLastRegularCard = 52;
constexpr int kJokerSuit = 4;

// Throw std::runtime_error("card not assigned") for card 0.
int card_value(Card card);
int card_suit(Card card);
// Suit as its low 32 bits, value as its low 8 bits; throws "bad suite id",
// "bad joker card value" or "bad card value".
Card card_make(uint32_t suit, uint8_t value);

// A deck of the cards 1..size; each operation checks its argument before it changes anything.
class lua_deck_t {
public:
    explicit lua_deck_t(uint8_t size = 52);

    void return_all();
    void return_card(Card card);
    void take_card(Card card);
    bool have_card(Card card) const;
    uint8_t get_avail_count() const { return avail_; }
    uint8_t size() const { return static_cast<uint8_t>(flags_.size()); }

    // Takes the card chosen by k (low 8 bits of the script's draw): k = 0 the
    // highest-numbered card in the deck, k = avail - 1 the lowest.
    // Throws "take card error 2" when k names no card.
    Card takeCardAt(uint8_t k);

private:
    // Throws std::out_of_range, after the operation's prefix, naming the card
    // and the cards this deck holds, for a card beyond its size.
    void checkRange(Card card, const char* errorPrefix) const;

    std::vector<bool> flags_;  // flag k: card k + 1 is in the deck
    uint8_t avail_ = 0;
};

}  // namespace qm_game
