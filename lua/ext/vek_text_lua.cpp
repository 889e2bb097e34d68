/*
 * Builds a text field from either of two font classes and exposes its style, alignment and text to
 * Lua. The constructor chooses its path by the class of the font argument. Settings that need
 * their own argument handling are free functions ending in returnSelf, while the plain ones are
 * bound as lambdas. Both axes share one alignment parser, which takes the names of the two outer
 * edges from its caller.
 */
#include "lua/ext/vek_text_lua.h"

#include <cctype>
#include <string>

#include "bundle/vek_res_font_bm.h"
#include "engine/ext/vek_text_field.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/color_lua.h"

namespace lua::ext {
namespace {

using engine::VekTextField;

// An alignment given by name ("top", "middle", "bottom" or "left",
// "middle", "right", any case) or as an integer (its low 8 bits).
uint8_t alignArgument(lua_State* L, int index, const char* first, const char* last) {
    // Tests the exact type, so a number goes to the integer path below, while the string "1" is
    // compared as a name and refused.
    if (lua_type(L, index) == LUA_TSTRING) {
        std::string name(LuaIntf::checkText(L, index));
        // The cast keeps bytes above 127 from reaching tolower as negative values, which it does
        // not accept.
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name == first)
            return VekTextField::kAlignStart;
        if (name == "middle")
            return VekTextField::kAlignMiddle;
        if (name == last)
            return VekTextField::kAlignEnd;
        // luaL_argerror does not return; the cast only gives the statement the function's type.
        return uint8_t(luaL_argerror(L, index, lua_pushfstring(L, "bad argument, expected '%s', 'middle' or '%s'", first, last)));
    }
    // Keeps the low 8 bits, so 258 gives 2.
    return uint8_t(luaL_checkinteger(L, index));
}

uint8_t vAlign(lua_State* L, int index) { return alignArgument(L, index, "top", "bottom"); }
uint8_t hAlign(lua_State* L, int index) { return alignArgument(L, index, "left", "right"); }

VekTextField* self(lua_State* L) { return LuaIntf::CppObject::fetch<VekTextField>(L, 1); }

// Nil counts as not given, so an argument can be skipped by position; false does count as given.
bool given(lua_State* L, int index) { return !lua_isnoneornil(L, index); }

int construct(lua_State* L) {
    // Slot 1 is the class table; the font first, then the page.
    engine::spVekTextField field;
    // A VekResFont is accepted under its plain or its const class key. Any other value goes to the
    // second branch, whose fetch asks for a VekResFontBM.
    if (LuaIntf::isObjectOf(L, 2, LuaIntf::classKeyOf<engine::VekResFont>(), LuaIntf::constKeyOf<engine::VekResFont>())) {
        auto* font = LuaIntf::CppObject::fetch<engine::VekResFont>(L, 2, true);
        // The page defaults to 0 and is read before the field is made, so a bad page raises its
        // error with no field created.
        const int page = given(L, 3) ? int(luaL_checkinteger(L, 3)) : 0;
        field = new VekTextField();
        field->setFont(font);
        field->setPage(page);
    } else {
        // This kind of font takes no page: a third argument is not looked at.
        auto* font = LuaIntf::CppObject::fetch<engine::VekResFontBM>(L, 2, true);
        field = new VekTextField();
        field->setFont(font);
    }
    lua::scene::pushActor(L, field.get());
    return 1;
}

int setVAlign(lua_State* L) {
    self(L)->setVAlign(vAlign(L, 2));
    return lua::scene::returnSelf(L);
}

int setHAlign(lua_State* L) {
    self(L)->setHAlign(hAlign(L, 2));
    return lua::scene::returnSelf(L);
}

// Takes the horizontal alignment first and the vertical second, and leaves an axis alone when its
// argument is nil: setAlign(nil, "bottom") changes only the vertical one. The vertical is applied
// first, so it stays changed if the horizontal argument then raises an error.
int setAlign(lua_State* L) {
    VekTextField* field = self(L);
    if (given(L, 3))
        field->setVAlign(vAlign(L, 3));
    if (given(L, 2))
        field->setHAlign(hAlign(L, 2));
    return lua::scene::returnSelf(L);
}

int setOutlineColor(lua_State* L) {
    VekTextField* field = self(L);
    field->setOutlineColor(lua::scene::colorFromLua(L, 2));
    return lua::scene::returnSelf(L);
}

// Returns four numbers: the position's x and y, then the size's x and y.
int getTextRect(lua_State* L) {
    const engine::RectF r = self(L)->getTextRect();
    lua_pushnumber(L, r.pos.x);
    lua_pushnumber(L, r.pos.y);
    lua_pushnumber(L, r.size.x);
    lua_pushnumber(L, r.size.y);
    return 4;
}

// Missing arguments read as false, so a call without any passes false twice. By Lua's rules 0 is
// true.
int enableTextTag(lua_State* L) {
    self(L)->enableTextTag(lua_toboolean(L, 2) != 0, lua_toboolean(L, 3) != 0);
    return lua::scene::returnSelf(L);
}

}  // namespace

// The alignment constants are plain numbers, so they have to equal kAlignStart, kAlignMiddle and
// kAlignEnd for "top" and VALIGN_TOP to mean the same and for getVAlign and getHAlign results to
// be comparable with them.
void VekTextClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<VekTextField, engine::VStyleActor>("VekText")
        .addConstant("HALIGN_LEFT", 0)
        .addConstant("HALIGN_MIDDLE", 1)
        .addConstant("HALIGN_RIGHT", 2)
        .addConstant("VALIGN_TOP", 0)
        .addConstant("VALIGN_MIDDLE", 1)
        .addConstant("VALIGN_BOTTOM", 2)
        .addConstructor(&construct)
        .addFunction("setOutlineColor", &setOutlineColor)
        .addFunction("getOutlineColor", [](VekTextField* f) { return f->getOutlineColor(); })
        .addChained("setOutline", [](VekTextField* f, float v) { f->setOutline(v); })
        .addFunction("getOutline", [](VekTextField* f) { return f->getOutline(); })
        .addChained("setWeight", [](VekTextField* f, float v) { f->setWeight(v); })
        .addFunction("getWeight", [](VekTextField* f) { return f->getWeight(); })
        .addChained("setContrast", [](VekTextField* f, float v) { f->setContrast(v); })
        .addFunction("getContrast", [](VekTextField* f) { return f->getContrast(); })
        .addChained("setFontSize", [](VekTextField* f, lua_Integer v) { f->setFontSize(int32_t(v)); })
        .addFunction("getFontSize", [](VekTextField* f) { return lua_Integer(f->getFontSize()); })
        .addChained("setLinesOffset", [](VekTextField* f, float v) { f->setLinesOffset(v); })
        .addFunction("getLinesOffset", [](VekTextField* f) { return f->getLinesOffset(); })
        .addFunction("setVAlign", &setVAlign)
        .addFunction("getVAlign", [](VekTextField* f) { return lua_Integer(f->getVAlign()); })
        .addFunction("setHAlign", &setHAlign)
        .addFunction("getHAlign", [](VekTextField* f) { return lua_Integer(f->getHAlign()); })
        .addFunction("setAlign", &setAlign)
        .addChained("setText", [](VekTextField* f, const std::string& text) { f->setText(text); })
        .addFunction("getText", [](VekTextField* f) { return f->getText(); })
        .addFunction("getTextRect", &getTextRect)
        .addFunction("enableTextTag", &enableTextTag)
        .endClass();
}

}  // namespace lua::ext
