/*
 * Converts between one-byte card codes and suit and value, and keeps a deck as one flag per card
 * plus a count. The count must equal the number of set flags, so every change updates both, and
 * taking or returning a card already in the wanted state is refused.
 */
#include "script/cards.h"

#include <stdexcept>
#include <string>

namespace qm_game {

int card_value(Card card) {
    if (card == kNoCard)
        throw std::runtime_error("card not assigned");
    // Subtracting 1 keeps an ace in its own suit: card 13 gives 12 % 13 + 2 = 14, and card 14
    // starts the next suit at 2.
    if (card <= kLastRegularCard)
        return (card - 1) % 13 + 2;
    return card - 53;
}

int card_suit(Card card) {
    if (card == kNoCard)
        throw std::runtime_error("card not assigned");
    if (card <= kLastRegularCard)
        return (card - 1) / 13;
    return kJokerSuit;
}

Card card_make(uint32_t suit, uint8_t value) {
    // The suit is unsigned, so a script's -1 arrives as 4294967295 and is refused here.
    if (suit > static_cast<uint32_t>(kJokerSuit))
        throw std::runtime_error("bad suite id");
    if (suit == static_cast<uint32_t>(kJokerSuit)) {
        if (value > 1)
            throw std::runtime_error("bad joker card value");
        return static_cast<Card>(53 + value);
    }
    if (value < 2 || value > 14)
        throw std::runtime_error("bad card value");
    // Suit 3 with value 14 gives 39 + 13 = 52, the last regular card.
    return static_cast<Card>(suit * 13 + value - 1);
}

lua_deck_t::lua_deck_t(uint8_t size) : flags_(size, true), avail_(size) {}

void lua_deck_t::return_all() {
    flags_.assign(flags_.size(), true);
    avail_ = size();
}

// Callers must rule out card 0 first: it would pass this test, and card - 1 would then index
// outside the flags.
void lua_deck_t::checkRange(Card card, const char* errorPrefix) const {
    if (card <= flags_.size())
        return;
    const std::string given = std::to_string(card) + " (a card argument is taken as its low 8 bits)";
    if (flags_.empty())
        throw std::out_of_range(std::string(errorPrefix) + "card " + given + ": this deck has no cards");
    throw std::out_of_range(std::string(errorPrefix) + "card " + given + " is not one of this deck's cards 1 ... " +
                            std::to_string(flags_.size()));
}

void lua_deck_t::return_card(Card card) {
    if (card == kNoCard)
        throw std::runtime_error("return card error: unassigned cards");
    checkRange(card, "return card error: ");
    if (flags_[card - 1])
        throw std::runtime_error("return card error: card in deck");
    flags_[card - 1] = true;
    ++avail_;
}

void lua_deck_t::take_card(Card card) {
    if (card == kNoCard)
        throw std::runtime_error("take card error: unassigned cards");
    checkRange(card, "take card error: ");
    if (!flags_[card - 1])
        throw std::runtime_error("take card error: no card in deck");
    flags_[card - 1] = false;
    --avail_;
}

bool lua_deck_t::have_card(Card card) const {
    if (card == kNoCard)
        throw std::runtime_error("unassigned cards");
    checkRange(card, "");
    return flags_[card - 1];
}

// Counts k down over cards still present only. With cards 1 to 5 and 4 taken, k = 1 passes 5,
// skips 4 and takes 3.
Card lua_deck_t::takeCardAt(uint8_t k) {
    for (size_t id = flags_.size(); id >= 1; --id) {
        if (!flags_[id - 1])
            continue;
        if (k == 0) {
            flags_[id - 1] = false;
            --avail_;
            return static_cast<Card>(id);
        }
        --k;
    }
    throw std::runtime_error("take card error 2");
}

}  // namespace qm_game
