/*
 * Checks a signal that calls its slots in connection order, and the handles that connect returns.
 * A slot stays connected as long as its handle lives, so the tests move, replace, drop and outlive
 * handles. Several do so from inside a running emit or while the signal itself is being destroyed.
 */
#include "engine/core/signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(Signal, CallsConnectedSlotsInOrderWithTheArguments) {
    engine::Signal<int, const std::string&> signal;
    std::vector<std::string> calls;
    // The handle must be kept in a variable: a discarded one would disconnect its slot at once.
    auto first = signal.connect([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    auto second = signal.connect([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    signal.emit(7, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a7x", "b7x"}));
}

TEST(Signal, AHandleThatGoesAwayDisconnectsItsSlot) {
    engine::Signal<> signal;
    int calls = 0;
    {
        auto connection = signal.connect([&] { ++calls; });
        signal.emit();
    }
    signal.emit();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(signal.slotCount(), 0u);
}

TEST(Signal, AMovedHandleKeepsTheSlotAndAReplacedOneDropsIt) {
    engine::Signal<> signal;
    int a = 0, b = 0;
    engine::Connection held = signal.connect([&] { ++a; });
    engine::Connection moved = std::move(held);
    EXPECT_FALSE(held.connected());
    signal.emit();
    // Assigning over a live handle drops the first slot, so the second emit raises b only and a
    // stays at 1.
    moved = signal.connect([&] { ++b; });
    signal.emit();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST(Signal, ASlotDisconnectedDuringAnEmitIsNotCalledByIt) {
    engine::Signal<> signal;
    int later = 0;
    engine::Connection second;
    // The lambda captures second by reference while it is still empty; it is assigned before the
    // emit.
    auto first = signal.connect([&] { second.disconnect(); });
    second = signal.connect([&] { ++later; });
    signal.emit();
    EXPECT_EQ(later, 0);
}

TEST(Signal, ASlotMayDisconnectItselfAndEmitAgain) {
    engine::Signal<> signal;
    int calls = 0;
    engine::Connection self;
    self = signal.connect([&] {
        ++calls;
        // Disconnecting must come before the nested emit, which would otherwise call this slot
        // again without end.
        self.disconnect();
        signal.emit();
    });
    signal.emit();
    EXPECT_EQ(calls, 1);
}

TEST(Signal, HandlesOutliveTheirSignal) {
    engine::Connection connection;
    {
        engine::Signal<> signal;
        connection = signal.connect([] {});
    }
    connection.disconnect();
    EXPECT_FALSE(connection.connected());
}

}  // namespace

namespace {

TEST(Signal, ASignalMayGoAwayWhileASlotHoldsAHandleToAnotherSlot) {
    engine::Connection holder;
    int calls = 0;
    {
        engine::Signal<> signal;
        auto other = std::make_shared<engine::Connection>(signal.connect([&] { ++calls; }));
        holder = signal.connect([other] {});
        // The signal's destruction destroys the second slot's closure and with it the first slot's
        // handle, which then disconnects from a signal being torn down.
        other.reset();  // the first slot's handle lives on only inside the second slot
        signal.emit();
    }
    EXPECT_EQ(calls, 1);
    holder.disconnect();
}

}  // namespace
