// The binding-class registry: parents-first passes, masks, duplicates and
// late registrations, over the system's own table of 78 classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "lua/world/lua_class_registry.h"
#include "tests/support/test_world_bindings.h"
#include "lua/world/lua_context.h"

namespace {

using luaUnit::LuaClassEntry;
using luaUnit::LuaClassRegistry;

// Written in byte order, capitals before small letters, which is also the order in which the map
// of entries is walked.
const char* const kNames[] = {
    "Actor", "AffineTransform", "AnimFrame", "Animation", "AnimationState", "AnimationStateData", "AppEvents",
    "AsyncTask", "Atlas", "AtlasDesc", "AtlasDescItem", "Box9Sprite", "Client", "ClientQuery", "ClipRectActor", "Clock",
    "Color", "ColorRectSprite", "Cookie", "DebugVar", "Event", "EventDispatcher", "HostProcess", "HttpRequestTask",
    "ImGuiActor", "ImGuiBind", "IntClient", "KeyEvent", "ListViewActor", "Loader", "LuaCryptoModule", "LuaQmGameModule",
    "LuaSasModule", "LuaThreadModule", "MaskedSprite", "OsThread", "PageViewActor", "Particles", "PlayOptions", "RectF",
    "ResAnim", "ResFont", "ResFontBM", "ResProp", "ResSound", "Resources", "RfidResult", "Rs232", "Rs232Result",
    "Rs232ResultRead", "Run", "ScrollViewActor", "ShaderBasePre", "ShareStructItem", "Skeleton", "SkeletonData",
    "SoundInstance", "SoundPlayer", "SpineActor", "Sprite", "Stage", "StreamPlayer", "TextField", "Timer",
    "TmpEepromMemory22", "TouchEvent", "TrackEntry", "Tween", "TweenEventLoop", "TweenEventUpdate", "TweenQueue",
    "TweensHolder", "UsbSasDevice", "VStyleActor", "VekResFont", "VekText", "XBoard", "XMemory"};

// Each pair is child, then parent. A child whose name sorts before its parent's has to wait for a
// later pass, and such waits add up along a chain: Box9Sprite waits for Sprite, Sprite for
// VStyleActor, and VStyleActor for Actor.
const std::pair<const char*, const char*> kParents[] = {
    {"TweensHolder", "EventDispatcher"}, {"AsyncTask", "EventDispatcher"}, {"HttpRequestTask", "AsyncTask"},
    {"Actor", "TweensHolder"}, {"Tween", "TweensHolder"}, {"ShaderBasePre", "TweensHolder"}, {"TweenQueue", "Tween"},
    {"VStyleActor", "Actor"}, {"Stage", "Actor"}, {"ClipRectActor", "Actor"}, {"SpineActor", "Actor"},
    {"ImGuiActor", "Actor"}, {"Sprite", "VStyleActor"}, {"TextField", "VStyleActor"}, {"VekText", "VStyleActor"},
    {"Particles", "VStyleActor"}, {"ColorRectSprite", "Sprite"}, {"Box9Sprite", "Sprite"}, {"MaskedSprite", "Sprite"},
    {"ScrollViewActor", "ClipRectActor"}, {"ListViewActor", "ScrollViewActor"}, {"PageViewActor", "ListViewActor"},
    {"TouchEvent", "Event"}, {"KeyEvent", "Event"}, {"AppEvents", "Event"}, {"TweenEventLoop", "Event"},
    {"TweenEventUpdate", "Event"}, {"ResFontBM", "ResFont"}, {"Rs232ResultRead", "Rs232Result"}};

// Masks are sums of bits: 10 is 8 + 2, 14 is 8 + 4 + 2 and 6 is 4 + 2. Bit 2 is in every one of
// them, while bit 8 is only in the ten names of the set and the two that get 14.
int maskOf(const std::string& name) {
    static const std::set<std::string> ten = {"Client", "ClientQuery", "Timer", "TmpEepromMemory22", "ShareStructItem",
                                              "Rs232Result", "Rs232ResultRead", "Rs232", "UsbSasDevice", "OsThread"};
    if (ten.count(name))
        return 10;
    if (name == "LuaCryptoModule" || name == "LuaSasModule")
        return 14;
    if (name == "LuaQmGameModule")
        return 6;
    return 2;
}

class Empty : public luaUnit::BaseLuaClass {
public:
    void init() override {}
};

// Entries start without a parent and get one in a second loop, because a parent may sort after its
// child. `at` throws if a child in the parent table is missing from the name table, so a misspelt
// child cannot slip in as a new entry.
std::map<std::string, LuaClassEntry> systemEntries() {
    std::map<std::string, LuaClassEntry> entries;
    for (const char* name : kNames)
        entries[name] = LuaClassEntry{[] { return std::make_shared<Empty>(); }, name, "", maskOf(name)};
    for (const auto& [name, parent] : kParents)
        entries.at(name).parent = parent;
    return entries;
}

// A name that is not found gives the size of the order, so a parent that was left out fails the
// "less than" check on its children.
size_t positionOf(const std::vector<LuaClassEntry>& order, const std::string& name) {
    const auto found = std::find_if(order.begin(), order.end(), [&](const LuaClassEntry& e) { return e.name == name; });
    return static_cast<size_t>(found - order.begin());
}

TEST(ClassRegistryOrder, TheSystemsClassesTakeFourPassesParentsFirst) {
    const auto entries = systemEntries();
    ASSERT_EQ(entries.size(), 78u);
    int passes = 0;
    const auto order = luaUnit::orderParentsFirst(entries, &passes);
    ASSERT_EQ(order.size(), 78u);
    // Pass one leaves 22 classes waiting on a later name, pass two places 14 of them, pass three 5
    // (ListViewActor, PageViewActor, Particles, Sprite, TextField), and pass four the last 3: 56 +
    // 14 + 5 + 3 = 78.
    EXPECT_EQ(passes, 4);
    // Actor sorts first by name but waits for TweensHolder, so the next name leads.
    EXPECT_EQ(order.front().name, "AffineTransform");
    // The first pass places 56; Actor, whose parent sorts after it, opens the second.
    EXPECT_EQ(order[56].name, "Actor");
    // Only the three sprites below Sprite are left for the fourth pass.
    EXPECT_EQ(order[75].name, "Box9Sprite");
    EXPECT_EQ(order[76].name, "ColorRectSprite");
    EXPECT_EQ(order[77].name, "MaskedSprite");
    for (const auto& [name, parent] : kParents)
        EXPECT_LT(positionOf(order, parent), positionOf(order, name)) << name;
}

TEST(ClassRegistryOrder, AParentPlacedEarlierInTheSamePassCounts) {
    std::map<std::string, LuaClassEntry> entries;
    // The factories are null because ordering only looks at names and parents.
    entries["A"] = {nullptr, "A", "", 2};
    entries["B"] = {nullptr, "B", "A", 2};
    entries["C"] = {nullptr, "C", "B", 2};
    int passes = 0;
    const auto order = luaUnit::orderParentsFirst(entries, &passes);
    // The map is walked as A, B, C, and each parent has just been placed when its child comes up,
    // so one pass is enough. Counting only parents from earlier passes would take three.
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(order.back().name, "C");
}

TEST(ClassRegistryOrder, AnUnplaceableEntryIsNamedInsteadOfLoopingForever) {
    // Two ways to be unplaceable: with "Nowhere" the parent does not exist, with "Loop" Child and
    // Loop are each other's parent. In both, Base is placed and then a pass makes no progress,
    // which must end in an exception.
    for (const char* missing : {"Nowhere", "Loop"}) {
        std::map<std::string, LuaClassEntry> entries;
        entries["Base"] = {nullptr, "Base", "", 2};
        entries["Child"] = {nullptr, "Child", missing, 2};
        entries["Loop"] = {nullptr, "Loop", "Child", 2};
        try {
            luaUnit::orderParentsFirst(entries);
            FAIL() << "no exception";
        } catch (const std::logic_error& error) {
            // The message has to give both the entry and the parent it waits for, such as "Child
            // (parent Nowhere)".
            EXPECT_NE(std::string(error.what()).find(std::string("Child (parent ") + missing + ")"), std::string::npos)
                << error.what();
        }
    }
}

TEST(ClassRegistryWorlds, ThreadWorldsGetTheTwelveClassesOfMaskEightMainWorldsAll) {
    LuaClassRegistry registry;
    for (auto& [name, entry] : systemEntries())
        registry.add(entry);
    luaUnit::LuaContext thread(true);
    thread.init(luaUnit::kThreadWorldMask, registry);
    // Ten classes with mask 10 and two with mask 14 carry bit 8, which makes twelve. Actor has
    // mask 2 and stays out.
    EXPECT_EQ(thread.classes().size(), 12u);
    EXPECT_EQ(thread.findClass("Actor"), nullptr);
    EXPECT_NE(thread.findClass("Timer"), nullptr);
    EXPECT_NE(thread.findClass("LuaCryptoModule"), nullptr);
    luaUnit::LuaContext main(true);
    main.init(luaUnit::kMainWorldMask, registry);
    EXPECT_EQ(main.classes().size(), 78u);
}

TEST(ClassRegistryAdd, ADuplicateNameThrowsAndKeepsTheFirstEntry) {
    LuaClassRegistry registry;
    int made = 0;
    // This factory counts its calls, so running the kept entry's factory later shows that it is
    // the first one and not the rejected one.
    registry.add({[&made] {
                      ++made;
                      return std::make_shared<Empty>();
                  },
                  "Actor", "", 2});
    try {
        // Parent and mask differ from the first entry's, so an overwrite would show in the mask
        // check below.
        registry.add({[] { return std::make_shared<Empty>(); }, "Actor", "Other", 8});
        FAIL() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "class duplicate");
    }
    EXPECT_EQ(registry.size(), 1u);
    const auto order = registry.ordered();
    ASSERT_EQ(order->size(), 1u);
    EXPECT_EQ(order->front().mask, 2);
    order->front().factory();
    EXPECT_EQ(made, 1);
}

TEST(ClassRegistryAdd, ALaterRegistrationJoinsTheNextWorldInParentOrder) {
    LuaClassRegistry registry;
    registry.add({[] { return std::make_shared<Empty>(); }, "Sprite", "", 2});
    luaUnit::LuaContext first(true);
    first.init(2, registry);
    EXPECT_EQ(first.classes().size(), 1u);

    // The list from before the addition is held for comparison: a registry that went on handing
    // out the same ordered list would leave the new class out of later worlds.
    const auto before = registry.ordered();
    registry.add({[] { return std::make_shared<Empty>(); }, "Box9Sprite", "Sprite", 2});
    EXPECT_NE(registry.ordered(), before);
    luaUnit::LuaContext second(true);
    second.init(2, registry);
    ASSERT_EQ(second.classes().size(), 2u);
    // Box9Sprite sorts before Sprite by name, so finding Sprite first shows that the parent
    // decided the order.
    EXPECT_EQ(second.classes()[0].second, "Sprite");
    EXPECT_EQ(second.classes()[1].second, "Box9Sprite");
}

// Registration through the program's list, as every binding library does it.
class Registered : public luaUnit::BaseLuaClass {
public:
    // Leaves a mark in the world's own Lua state, by which the test can tell that setup ran there
    // and not merely that the class was listed.
    void init() override { lua_pushboolean(state, 1), lua_setglobal(state, "registeredBeforeMain"); }
};

TEST(ClassRegistryAdd, AListedClassReachesEveryNewWorld) {
    auto world = luaUnit::testing::createWorld(true, luaUnit::kMainWorldMask);
    EXPECT_NE(world->findClassAs<Registered>("RegistryTestClass"), nullptr);
    lua_getglobal(world->state(), "registeredBeforeMain");
    EXPECT_TRUE(lua_toboolean(world->state(), -1));
    // The name is already taken through the list, so registering it again by the direct call must
    // throw as well.
    EXPECT_THROW(luaUnit::registerLuaClass([] { return std::make_shared<Registered>(); }, "RegistryTestClass", "", 2),
                 std::logic_error);
}

}  // namespace

// Stands outside the unnamed namespace so that other source files can link to it, while the class
// itself stays private to this one. The name must match the one the test looks up.
void registerRegistryTestClass(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<Registered>("RegistryTestClass", "", 2);
}
