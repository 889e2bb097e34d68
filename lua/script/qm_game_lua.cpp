/*
 * Exposes cards, a deck and two poker evaluators to Lua as a package table of plain functions and
 * callable class tables. Calling a class table runs its constructor, which puts a C++ object into
 * a sealed userdata block and gives it the metatable registered under its class name. Methods get
 * the object back from slot 1 through the seal, convert their other arguments and pass them on. A
 * class's metatable must be registered before its first object is made; fillLuaPackage does this
 * while it builds the package.
 */
#include "lua/script/qm_game_lua.h"

#include "lua/kit/raw_api.h"
#include "lua/kit/seal.h"
#include "lua/kit/script_call.h"
#include "lua/script/lua_support.h"
#include "script/cards.h"
#include "script/poker.h"

#include <new>
#include <string>

namespace qm_game {
namespace {

// Each name is both the registry key of a metatable and the expected type shown in argument
// errors, so constructor, methods and addClass must use the same constant.
const char kDeckClass[] = "qm_game.deck_t";
const char kCombClass[] = "qm_game.poker_comb_t";
const char kRusCombClass[] = "qm_game.poker_rus_comb_t";

// A card argument keeps only the low 8 bits of its integer.
Card checkCard(lua_State* L, int index) { return static_cast<Card>(luaL_checkinteger(L, index) & 0xFF); }

// An object and whether its finaliser has run: a script can call "__gc"
// by hand, on any value and more than once.
template <class T>
struct Held {
    T object;
    // Cleared by destroyObject; from then on checkObject refuses the object.
    bool alive = true;
};

// The object is told by its block's seal, not by the registry's metatable,
// which native code alone must be able to trust.
template <class T>
T* checkObject(lua_State* L, const char* className) {
    auto* held = LuaIntf::toSealed<Held<T>>(L, 1);
    // Neither luaL_typeerror nor luaL_error returns, so past both tests the block is sealed as
    // Held<T> and still alive.
    if (!held)
        luaL_typeerror(L, 1, className);
    if (!held->alive)
        luaL_error(L, "object was released");
    return &held->object;
}

template <class T, class... Args>
T* newObject(lua_State* L, const char* className, Args&&... args) {
    // The object is complete in its block before the metatable goes on, so __gc cannot run on one
    // whose constructor threw.
    auto* held = LuaIntf::pushSealed<Held<T>>(L, Held<T>{T(std::forward<Args>(args)...)});
    luaL_setmetatable(L, className);
    return &held->object;
}

// Only a block sealed as this class's is destroyed, once.
template <class T, const char* ClassName>
int destroyObject(lua_State* L) {
    auto* held = LuaIntf::toSealed<Held<T>>(L, 1);
    if (held && held->alive) {
        // The flag drops before the destructor runs, so a second call, by hand or by the
        // collector, does nothing. A foreign value is ignored without an error.
        held->alive = false;
        held->object.~T();
    }
    return 0;
}

// --- card functions -------------------------------------------------------

int luaCardValue(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        lua_pushinteger(L, card_value(checkCard(L, 1)));
        return 1;
    });
}

int luaCardSuit(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        lua_pushinteger(L, card_suit(checkCard(L, 1)));
        return 1;
    });
}

int luaCardMake(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        // The suit keeps its low 32 bits and the value its low 8, so a value of 270 arrives as 14.
        uint32_t suit = static_cast<uint32_t>(luaL_checkinteger(L, 1));
        uint8_t value = static_cast<uint8_t>(luaL_checkinteger(L, 2) & 0xFF);
        lua_pushinteger(L, card_make(suit, value));
        return 1;
    });
}

// --- deck_t ---------------------------------------------------------------

int luaDeckNew(lua_State* L) {
    // Slot 1 is the class table itself.
    uint8_t size = static_cast<uint8_t>(luaL_optinteger(L, 2, 52) & 0xFF);
    // The size is already cut to a byte: no argument gives 52, while 256 gives 0.
    newObject<lua_deck_t>(L, kDeckClass, size);
    return 1;
}

int luaDeckReturnAll(lua_State* L) {
    checkObject<lua_deck_t>(L, kDeckClass)->return_all();
    return 0;
}

int luaDeckReturnCard(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        lua_deck_t* deck = checkObject<lua_deck_t>(L, kDeckClass);
        deck->return_card(checkCard(L, 2));
        return 0;
    });
}

int luaDeckTakeCard(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        lua_deck_t* deck = checkObject<lua_deck_t>(L, kDeckClass);
        deck->take_card(checkCard(L, 2));
        return 0;
    });
}

int luaDeckHaveCard(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        lua_deck_t* deck = checkObject<lua_deck_t>(L, kDeckClass);
        lua_pushboolean(L, deck->have_card(checkCard(L, 2)));
        return 1;
    });
}

int luaDeckAvail(lua_State* L) {
    lua_pushinteger(L, checkObject<lua_deck_t>(L, kDeckClass)->get_avail_count());
    return 1;
}

// The script's function picks the place. It is called with 0 and the number of cards left minus 1,
// so 52 cards mean 0 to 51, and its result goes to takeCardAt. That call has a guard of its own
// because its errors keep their text, while those of the deck get the caller's position.
int luaDeckTakeRandom(lua_State* L) {
    lua_deck_t* deck = checkObject<lua_deck_t>(L, kDeckClass);
    // Tested before the function is called, since with no cards its upper bound would be -1.
    if (deck->get_avail_count() == 0)
        LuaIntf::raiseText(L, LuaIntf::ErrorAt::CallerPosition, "take card error: no cards");
    // A missing second argument becomes nil and extra ones are dropped, so slot 2 exists for the
    // test below.
    lua_settop(L, 2);
    if (!LuaIntf::isCallable(L, 2))
        luaL_typeerror(L, 2, "function");
    // The script's own error, traceback included, with no second position in front.
    LuaIntf::guardedCall(L, LuaIntf::ErrorAt::Text, [deck](lua_State* L) {
        LuaIntf::callScript<1>(L, LuaIntf::throwScriptError, LuaIntf::StackValue{2}, 0, deck->get_avail_count() - 1);
        return 1;
    });
    int isInteger = 0;
    // Whatever Lua converts exactly to an integer will do: 3, 3.0 and "3" pass, 3.5 and nil do
    // not.
    lua_Integer k = lua_tointegerx(L, -1, &isInteger);
    if (!isInteger)
        return luaL_error(L, "bad result from the random function (integer expected, got %s)", luaL_typename(L, -1));
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [deck, k](lua_State* L) {
        lua_pushinteger(L, deck->takeCardAt(static_cast<uint8_t>(k & 0xFF)));
        return 1;
    });
}

// --- poker evaluators -----------------------------------------------------

// Reads the script's card array (slot 2), metamethods honoured.
Hand readHand(lua_State* L) {
    // Only a missing argument fails here; a value without a length raises in luaL_len.
    luaL_checkany(L, 2);
    lua_Integer n = luaL_len(L, 2);
    Hand hand;
    for (lua_Integer i = 1; i <= n; ++i) {
        int type = lua_geti(L, 2, i);
        // A hole in the array is not skipped: it reaches checkedHandCard as -1, just like an entry
        // that is -1 itself.
        lua_Integer entry = -1;
        if (type != LUA_TNIL) {
            int isInteger = 0;
            entry = lua_tointegerx(L, -1, &isInteger);
            if (!isInteger)
                luaL_argerror(L, 2, lua_pushfstring(L, "card entry %d: integer expected, got %s", static_cast<int>(i),
                                                    luaL_typename(L, -1)));
        }
        // Popped in each round, so the stack does not grow with the array; the error above still
        // needs the value for its type name.
        lua_pop(L, 1);
        hand.push_back(checkedHandCard(entry));
    }
    return hand;
}

int luaCombNew(lua_State* L) {
    newObject<lua_poker_comb_t>(L, kCombClass);
    return 1;
}

int luaCombParse(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        lua_poker_comb_t* comb = checkObject<lua_poker_comb_t>(L, kCombClass);
        // Read before the array, so a bad third argument raises before any entry is fetched.
        uint8_t wild = static_cast<uint8_t>(luaL_optinteger(L, 3, 0) & 0xFF);
        comb->parse(readHand(L), wild);
        return 0;
    });
}

int luaRusCombNew(lua_State* L) {
    newObject<lua_poker_rus_comb_t>(L, kRusCombClass);
    return 1;
}

// Leaves one new table on the stack, with the named fields beside an array part that runs from 1
// to count.
void pushCombination(lua_State* L, const comb_result_t& c) {
    lua_createtable(L, c.count, 3);
    lua_pushinteger(L, c.comb);
    lua_setfield(L, -2, "comb");
    lua_pushinteger(L, c.max);
    lua_setfield(L, -2, "max");
    lua_pushinteger(L, c.count);
    lua_setfield(L, -2, "count");
    for (int k = 0; k < c.count; ++k) {
        // Places go from counting at 0 to Lua's counting at 1: 0 and 4 are reported as 1 and 5.
        lua_pushinteger(L, c.pos[k] + 1);
        lua_rawseti(L, -2, k + 1);
    }
}

int luaRusCombParse(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        lua_poker_rus_comb_t* comb = checkObject<lua_poker_rus_comb_t>(L, kRusCombClass);
        comb->parse(readHand(L));
        // parse leaves its outcome in the object, to be read through first() and second(). No
        // combination is answered with nil, not with an empty table.
        if (comb->first().comb == COMB_NONE) {
            lua_pushnil(L);
            return 1;
        }
        lua_createtable(L, 2, 0);
        pushCombination(L, comb->first());
        lua_rawseti(L, -2, 1);
        // Without a second combination index 2 stays unset, so the length of the result tells one
        // from two.
        if (comb->second().comb != COMB_NONE) {
            pushCombination(L, comb->second());
            lua_rawseti(L, -2, 2);
        }
        return 1;
    });
}

// luaL_setfuncs reads up to the null pair, so new methods must go before it.
const luaL_Reg kDeckMethods[] = {
    {"return_all", luaDeckReturnAll}, {"return_card", luaDeckReturnCard},   {"take_card", luaDeckTakeCard},
    {"have_card", luaDeckHaveCard},   {"get_avail_count", luaDeckAvail},     {"take_random_card", luaDeckTakeRandom},
    {nullptr, nullptr}};
const luaL_Reg kCombMethods[] = {{"parse", luaCombParse}, {nullptr, nullptr}};
const luaL_Reg kRusCombMethods[] = {{"parse", luaRusCombParse}, {nullptr, nullptr}};

// This list has no closing null entry; its length is taken with sizeof where the class is
// described.
const script_lua::Constant kCombCodes[] = {
    {"COMB_ROYAL_FLUSH", COMB_ROYAL_FLUSH}, {"COMB_STRAIGHT_FLUSH", COMB_STRAIGHT_FLUSH},
    {"COMB_FOUR_OF_KIND", COMB_FOUR_OF_KIND}, {"COMB_FULL_HOUSE", COMB_FULL_HOUSE},
    {"COMB_FLUSH", COMB_FLUSH},             {"COMB_STRAIGHT", COMB_STRAIGHT},
    {"COMB_THREE_OF_KIND", COMB_THREE_OF_KIND}, {"COMB_TWO_PAIRS", COMB_TWO_PAIRS},
    {"COMB_ONE_PAIR", COMB_ONE_PAIR},       {"COMB_ACE_KING", COMB_ACE_KING},
    {"COMB_NONE", COMB_NONE}};

struct ClassDescription {
    const char* name;        // member name in the package
    const char* metaName;    // registry name of the objects' metatable
    const luaL_Reg* methods;
    // Called through the class table, so the script's own arguments begin at slot 2.
    lua_CFunction constructor;
    lua_CFunction finaliser;
    // Null, with a count of 0, for a class without constants.
    const script_lua::Constant* constants;
    size_t constantCount;
};

// The objects' metatable (methods, __gc) and the class table, which is called to construct.
void addClass(lua_State* L, int package, const ClassDescription& description) {
    // On a second run in the same Lua state this pushes the metatable already registered, so
    // objects made earlier take on the new method table.
    luaL_newmetatable(L, description.metaName);
    // Methods sit in a table of their own, so indexing an object does not reach the metatable's
    // own fields such as __gc.
    lua_newtable(L);
    luaL_setfuncs(L, description.methods, 0);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, description.finaliser);
    lua_setfield(L, -2, "__gc");
    // The registry keeps the metatable, and newObject looks it up there by name.
    lua_pop(L, 1);

    lua_newtable(L);
    std::string typeText = std::string("static_class<") + description.metaName + ">";
    // For deck_t the type text is "static_class<qm_game.deck_t>".
    script_lua::setReadOnlyConstants(L, -1, typeText.c_str(), description.constants, description.constantCount,
                                     description.constructor);
    lua_setfield(L, package, description.name);
}

}  // namespace

const luaL_Reg kLuaFunctions[] = {
    {"card_value", luaCardValue},
    {"card_suit", luaCardSuit},
    {"card_make", luaCardMake},
    {nullptr, nullptr},
};

void fillLuaPackage(lua_State* L, int table) {
    // openQmGamePackage passes -1, which would name another value after the first push, so the
    // index is made absolute.
    table = lua_absindex(L, table);
    // luaL_setfuncs fills the table on top of the stack, hence the second reference, dropped again
    // afterwards.
    lua_pushvalue(L, table);
    luaL_setfuncs(L, kLuaFunctions, 0);
    lua_pop(L, 1);
    const ClassDescription classes[] = {
        {"deck_t", kDeckClass, kDeckMethods, luaDeckNew, destroyObject<lua_deck_t, kDeckClass>, nullptr, 0},
        {"poker_comb_t", kCombClass, kCombMethods, luaCombNew, destroyObject<lua_poker_comb_t, kCombClass>, nullptr, 0},
        {"poker_rus_comb_t", kRusCombClass, kRusCombMethods, luaRusCombNew, destroyObject<lua_poker_rus_comb_t, kRusCombClass>,
         kCombCodes, sizeof kCombCodes / sizeof kCombCodes[0]},
    };
    for (const ClassDescription& description : classes)
        addClass(L, table, description);
}

int openQmGamePackage(lua_State* L) {
    lua_newtable(L);
    fillLuaPackage(L, -1);
    // Creates the loaded table if it does not exist yet. Once the entry is there,
    // require("qm_game") returns it without searching for a module.
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "qm_game");
    // Drops the loaded table, which leaves the package on top as the result.
    lua_pop(L, 1);
    return 1;
}

}  // namespace qm_game
