// Seven-card hands per second: the evaluator walks the seven-card
// combinations of the deck in order, finding both combinations of each hand.
#include "script/poker.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

// The next seven-card combination of ids 1..52 in lexicographic order, wrapping around.
void advance(std::array<int, 7>& c) {
    int i = 6;
    while (i >= 0 && c[i] == 52 - 6 + i)
        --i;
    if (i < 0) {
        for (int k = 0; k < 7; ++k)
            c[k] = k + 1;
        return;
    }
    ++c[i];
    for (int k = i + 1; k < 7; ++k)
        c[k] = c[k - 1] + 1;
}

void BM_SevenCardTwoCombinations(benchmark::State& state) {
    std::array<int, 7> cards = {1, 2, 3, 4, 5, 6, 7};
    qm_game::Hand hand(7);
    qm_game::lua_poker_rus_comb_t evaluator;
    for (auto _ : state) {
        for (int k = 0; k < 7; ++k)
            hand[k] = static_cast<qm_game::Card>(cards[k]);
        evaluator.parse(hand);
        benchmark::DoNotOptimize(evaluator.second().comb);
        advance(cards);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SevenCardTwoCombinations);

void BM_SevenCardClassify(benchmark::State& state) {
    std::array<int, 7> cards = {1, 2, 3, 4, 5, 6, 7};
    qm_game::Hand hand(7);
    qm_game::hand_analysis_t scratch;
    for (auto _ : state) {
        for (int k = 0; k < 7; ++k)
            hand[k] = static_cast<qm_game::Card>(cards[k]);
        benchmark::DoNotOptimize(qm_game::classify_hand(hand, scratch).comb);
        advance(cards);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SevenCardClassify);

}  // namespace
