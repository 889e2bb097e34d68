// Where values land in an image and what their bytes are: the layout is the
// order of declarations, so every byte here is fixed by the format that
// saved images and other script worlds rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/flat/item_root.h"

namespace {

using namespace flat_memory;

// Opens named images, lays values out in them through ItemRoot and compares the resulting bytes,
// offsets and refusals with literal expectations. Creating a value takes the next free offset of
// its root, while declaring it in a map only attaches it, so the order of the create calls decides
// every position. Roots opened under one name share one image, so each test uses a name of its
// own. The helper here copies the image into a vector while it holds the image lock, so the
// comparison afterwards needs no lock.
std::vector<uint8_t> imageBytes(ItemRoot& root) {
    ImageLock hold(root.item());
    const std::span<uint8_t> all = root.item().span(0, root.item().size());
    return {all.begin(), all.end()};
}

TEST(FlatLayout, ScalarsAndStringsFollowEachOtherLittleEndian) {
    auto root = ItemRoot::open("layout_golden");
    auto map = root->createMap();
    auto flag = std::static_pointer_cast<ValueBool>(root->create("bool"));
    auto small = std::static_pointer_cast<ValueUint8>(root->create("uint8"));
    auto word = std::static_pointer_cast<ValueUint16>(root->create("uint16"));
    auto dword = std::static_pointer_cast<ValueUint32>(root->create("uint32"));
    auto qword = std::static_pointer_cast<ValueUint64>(root->create("uint64"));
    auto text = root->createString(5);
    map->declare("flag", flag);
    map->declare("text", text);
    flag->assign(true);
    small->assign(0xAB);
    word->assign(0x1234);
    dword->assign(0x89ABCDEF);
    // -2 becomes 0xFFFFFFFFFFFFFFFE, so the qword's lowest byte, 0xFE, comes first and seven 0xFF
    // follow.
    qword->assign(-2);
    // Two characters in a string of capacity 5 leave three zero bytes, which still belong to the
    // image.
    text->assign("hi");

    const std::vector<uint8_t> expected = {0x01, 0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'h',  'i',  0,    0,    0};
    EXPECT_EQ(imageBytes(*root), expected);
    EXPECT_EQ(map->begin(), 0);
    // The map attaches just the first and the last value, yet its range covers the scalars between
    // them: 1 + 1 + 2 + 4 + 8 + 5 = 21.
    EXPECT_EQ(map->end(), 21);
    EXPECT_EQ(qword->read(), 0xFFFFFFFFFFFFFFFEull);
}

TEST(FlatLayout, RingHeadersComeBeforeTheirSlots) {
    auto root = ItemRoot::open("layout_rings");
    auto u8 = [&] { return root->create("uint8"); };
    auto queue = root->createQueue(2, u8);
    auto log = root->createLog(2, u8);
    // Three pushes into two slots: 7 goes to slot 0, 8 to slot 1, and 9 overwrites slot 0. The
    // queue then moves its first index to 1, while the log just raises its id to 3.
    for (int v : {7, 8, 9}) {
        const ValueQueue::Push plan = queue->planPush();
        std::static_pointer_cast<ValueUint8>(queue->slot(plan.slot))->assign(v);
        queue->commitPush(plan);
        std::static_pointer_cast<ValueUint8>(log->slot(log->pushSlot()))->assign(v);
        log->commitPush();
    }
    // queue: count 2, first 1, slots {9, 8}; log: last_id 3, slots {9, 8}.
    const std::vector<uint8_t> expected = {2, 0, 1, 0, 9, 8, 3, 0, 0, 0, 9, 8};
    EXPECT_EQ(imageBytes(*root), expected);
    EXPECT_EQ(queue->begin(), 0);
    EXPECT_EQ(queue->end(), 6);
    EXPECT_EQ(log->begin(), 6);
    EXPECT_EQ(log->end(), 12);
}

TEST(FlatLayout, EveryRootOfANameLaysOutFromZeroOnTheSameBytes) {
    auto first = ItemRoot::open("layout_shared");
    auto second = ItemRoot::open("layout_shared");
    EXPECT_EQ(&first->item(), &second->item());
    auto a = std::static_pointer_cast<ValueUint32>(first->create("uint32"));
    a->assign(123456);
    // A narrower value at the same place reads the first bytes.
    auto b = std::static_pointer_cast<ValueUint16>(second->create("uint16"));
    // 123456 is 0x0001E240; stored little-endian, its first two bytes read as 0xE240, or 57920.
    EXPECT_EQ(b->read(), 123456 & 0xFFFF);
    // The top belongs to a root, the size to the shared image: the second root has laid out 2
    // bytes while the image keeps the 4 that the first one needed.
    EXPECT_EQ(second->top(), 2);
    EXPECT_EQ(first->item().size(), 4u);
}

TEST(FlatLayout, InitSizeSumsTheFieldsWhateverWasLaidOutBetween) {
    auto root = ItemRoot::open("layout_init_size");
    auto map = root->createMap();
    auto a = root->create("uint32");
    root->create("uint64");  // laid out, never attached
    auto b = root->create("uint16");
    map->declare("b", b);
    map->declare("a", a);
    // Before layout() the size is the distance from the first field to the end of the last: a at 0
    // to 4, the loose uint64 at 4 to 12, b at 12 to 14. layout() counts the attached fields alone,
    // 4 + 2, and size() reports that sum from then on.
    EXPECT_EQ(map->size(), 14);
    EXPECT_EQ(map->layout(), 6u);
    EXPECT_EQ(map->size(), 6);
}

TEST(FlatLayout, SizesAndCountsAreRefusedBeforeAnythingIsLaidOut) {
    auto root = ItemRoot::open("layout_limits");
    // Starting close to the limit leaves 535 bytes, so a string of 600 fails for lack of room and
    // not because its own length is out of range.
    root->createString(65000);
    const uint16_t top = root->top();
    // An element factory that fails the test when it is called: a bad count has to be refused
    // before the first element is made.
    auto never = [&]() -> spValue { ADD_FAILURE() << "element made"; return root->create("uint8"); };
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"negative string", [&] { root->createString(-1); }},
        {"string past 16 bits", [&] { root->createString(65536); }},
        {"string past the top", [&] { root->createString(600); }},
        {"scalar past the top", [&] { root->createString(535); root->create("uint64"); }},
        {"negative array", [&] { root->createArray(-1, never); }},
        {"array over 65535", [&] { root->createArray(65536, never); }},
        {"empty queue", [&] { root->createQueue(0, never); }},
        {"queue over 65535", [&] { root->createQueue(65536, never); }},
        {"empty log", [&] { root->createLog(0, never); }},
        {"log over 65535", [&] { root->createLog(int64_t{1} << 40, never); }},
        {"unknown type", [&] { root->create("int32"); }},
    };
    // The cases run in table order on one root. The scalar case lays out its string of 535 before
    // the uint64 throws, so the cases after it start from a full image.
    for (const auto& [name, call] : refused) {
        EXPECT_ANY_THROW(call()) << name;
        EXPECT_LE(root->item().size(), kMaxImageSize) << name;
    }
    // That string of 535 is the one creation that succeeded; a refused call must leave the top
    // where it was, here at 65000 + 535 = 65535.
    EXPECT_EQ(root->top(), top + 535);
    EXPECT_EQ(root->item().size(), 65535u);
}

TEST(FlatLayout, ALogRefusesContainerSlotsAndAMapRefusesLoops) {
    auto root = ItemRoot::open("layout_refusals");
    EXPECT_THROW(root->createLog(1, [&]() -> spValue { return root->createMap(); }), std::runtime_error);
    auto outer = root->createMap();
    auto inner = root->createMap();
    outer->declare("inner", inner);
    // One loop runs through a second map and the other is a map inside itself; both are refused
    // when declared, before any walk could follow them.
    EXPECT_THROW(inner->declare("outer", outer), std::runtime_error);
    EXPECT_THROW(outer->declare("self", outer), std::runtime_error);
}

TEST(FlatLayout, DeepChainsOfMapsAreRefusedInsteadOfOverflowingTheStack) {
    auto root = ItemRoot::open("layout_deep");
    auto top = root->createMap();
    auto last = top;
    // Each declare in the chain is accepted; it is layout(), which has to descend through the
    // nested maps, that refuses the depth.
    for (int i = 0; i < 1000; ++i) {
        auto next = root->createMap();
        last->declare("m", next);
        last = next;
    }
    EXPECT_THROW(top->layout(), std::length_error);
}

TEST(FlatLayout, SpansOutsideTheImageFailEveryByteAccess) {
    auto root = ItemRoot::open("layout_bounds");
    auto empty = root->createString(0);  // begins at the end of an empty image
    EXPECT_THROW(empty->read(), std::out_of_range);
    EXPECT_THROW(empty->calcHash(), std::out_of_range);
    auto map = root->createMap();
    auto a = root->create("uint8");
    map->declare("a", a);
    // A length past the end is cut to what the map holds, and a start exactly at the end gives an
    // empty string instead of throwing.
    EXPECT_EQ(map->getBytes(0, 10), std::string(1, '\0'));
    EXPECT_EQ(map->getBytes(1, 10), "");
}

}  // namespace
