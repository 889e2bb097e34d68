/*
 * Binds the engine's text field to Lua as oxy.TextField, along with the two alignment tables it
 * uses. Most entries only forward to the engine object; the free functions above init cover the
 * cases that work on the Lua stack directly. A font given by a script is kept alive in one of two
 * ways: a FontHoldingTextField holds its own reference, while for other fields the binding object
 * keeps one in its list until teardown. Since setFont reaches that list through a plain pointer,
 * the binding object must outlive every script call to it.
 */
#include "lua/scene/text_field_lua.h"

#include <algorithm>
#include <cstdint>

#include "engine/scene/text/text_field.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/color_lua.h"
#include "lua/scene/rect_lua.h"
#include "lua/scene/text_field_lua_font.h"
#include "lua/scene/vstyle_actor_lua.h"

namespace lua::scene {
namespace {

using HAlign = engine::TextStyle::HorizontalAlign;
using VAlign = engine::TextStyle::VerticalAlign;

// Slot 1 is the receiver of a method call, so the arguments a script writes in the parentheses
// start at index 2.
engine::TextField* self(lua_State* L) { return LuaIntf::CppObject::fetch<engine::TextField>(L, 1); }

// Alignments keep the low 32 bits of any integer; values outside the tables
// lay out as the default.
HAlign hAlignOf(lua_Integer value) { return static_cast<HAlign>(static_cast<int32_t>(static_cast<uint32_t>(value))); }
VAlign vAlignOf(lua_Integer value) { return static_cast<VAlign>(static_cast<int32_t>(static_cast<uint32_t>(value))); }
// The way back to Lua shows a negative value as its unsigned 32-bit pattern: -1 reads as
// 4294967295, and giving that number to hAlignOf or vAlignOf yields -1 again.
lua_Integer unsignedOf(int32_t value) { return static_cast<lua_Integer>(static_cast<uint32_t>(value)); }

// DEFAULT and MIDDLE stand in both tables, but each is taken from its own enum, so a value from
// one table should not be assumed to fit the other.
void bindAlignments(LuaIntf::Module& oxy) {
    LuaIntf::Module h = oxy.beginModule("HAlign");
    h.addConstant("DEFAULT", lua_Integer(engine::TextStyle::HALIGN_DEFAULT));
    h.addConstant("LEFT", lua_Integer(engine::TextStyle::HALIGN_LEFT));
    h.addConstant("MIDDLE", lua_Integer(engine::TextStyle::HALIGN_MIDDLE));
    h.addConstant("RIGHT", lua_Integer(engine::TextStyle::HALIGN_RIGHT));
    h.endModule();
    LuaIntf::Module v = oxy.beginModule("VAlign");
    v.addConstant("DEFAULT", lua_Integer(engine::TextStyle::VALIGN_DEFAULT));
    v.addConstant("BASELINE", lua_Integer(engine::TextStyle::VALIGN_BASELINE));
    v.addConstant("TOP", lua_Integer(engine::TextStyle::VALIGN_TOP));
    v.addConstant("MIDDLE", lua_Integer(engine::TextStyle::VALIGN_MIDDLE));
    v.addConstant("BOTTOM", lua_Integer(engine::TextStyle::VALIGN_BOTTOM));
    v.endModule();
}

// The local pointer keeps the new field alive while it is pushed and lets go on return. The cast
// hands it over as a plain TextField, the class registered in init, yet the object stays a
// FontHoldingTextField, which is what setFont's dynamic_cast looks for.
int makeTextField(lua_State* L) {
    engine::intrusive_ptr<FontHoldingTextField> field(new FontHoldingTextField());
    LuaIntf::pushObjectPointer(L, static_cast<engine::TextField*>(field.get()));
    return 1;
}

// A counted, read-only reference of the most derived font class: the value
// stays valid after the font's collection is unloaded.
int getFont(lua_State* L) {
    // The const is what marks the pushed value as read-only; without it setFont would no longer
    // tell this value from a writable font.
    const engine::ResFont* font = self(L)->getFont();
    LuaIntf::pushObjectPointer(L, font);
    return 1;
}

int getTextRect(lua_State* L) {
    const engine::Rect& r = self(L)->getTextRect();
    // The values are copied into a temporary RectF, so a script holds the rect as of this call and
    // a later layout does not change it.
    pushRectF(L, engine::RectF(float(r.x), float(r.y), float(r.w), float(r.h)));
    return 1;
}

// The font's own size over the style's font size (infinity for size 0, as
// the layout then uses the font's own scale). Without a font there is no
// scale to report: the neutral 1.
int getFontScale(lua_State* L) {
    const engine::TextField* field = self(L);
    const engine::ResFont* font = field->getFont();
    if (!font) {
        lua_pushnumber(L, 1.0);
        return 1;
    }
    // Both sizes become floats before the division, so nothing is truncated: a font of size 32
    // shown at size 20 gives 1.6, not 1. It also makes a style size of 0 divide to infinity, where
    // an integer division would be undefined.
    const float scale = static_cast<float>(font->getSize()) / static_cast<float>(field->getFontSize());
    lua_pushnumber(L, static_cast<lua_Number>(scale));
    return 1;
}

int setOutlineColor(lua_State* L) {
    engine::TextField* field = self(L);
    // The colour is converted before the setter runs, so a value that colorFromLua refuses leaves
    // the outline as it was.
    field->setOutlineColor(colorFromLua(L, 2));
    return returnSelf(L);
}

}  // namespace

// Fonts are compared by address, so setting A, B and then A again leaves two entries. An entry is
// not dropped when a field moves on to another font, because other engine fields may still point
// at the old one.
void TextFieldClass::keepFont(engine::ResFont* font) {
    using namespace engine;
    const bool kept = std::any_of(keptFonts.begin(), keptFonts.end(),
                                  [font](const spResFont& entry) { return entry.get() == font; });
    if (!kept)
        keptFonts.emplace_back(font);
}

void TextFieldClass::init() {
    using namespace engine;
    LuaIntf::Module oxy = LuaIntf::LuaBinding(state).beginModule("oxy");
    bindAlignments(oxy);
    TextFieldClass* binding = this;
    // VStyleActor is named as the base, so colour and blend mode are not bound again here. Sizes,
    // offsets and kerning arrive as lua_Integer and are cut to 32 bits by the casts:
    // setFontSize(4294967316) sets 20.
    oxy.beginExtendClass<TextField, VStyleActor>("TextField")
        .addConstructor(&makeTextField)
        // Only the writable font classes: the read-only value getFont hands
        // out is refused with the class-mismatch error.
        .addFunction("setFont",
                     [binding](lua_State* L) -> int {
                         // Both arguments are fetched before anything changes, so a wrong font
                         // leaves the field and the kept list untouched.
                         TextField* field = self(L);
                         ResFont* font = LuaIntf::CppObject::fetch<ResFont>(L, 2);
                         if (auto* holding = dynamic_cast<FontHoldingTextField*>(field)) {
                             // This field takes its own reference and sets the font itself, so the
                             // binding's list is not involved and the font can go when the field
                             // drops it.
                             holding->holdFont(font);
                         } else {
                             // The reference is taken before the field gets the pointer: the field
                             // does not hold the font, and would be left with a dangling pointer
                             // once the script's font object was collected.
                             binding->keepFont(font);
                             field->setFont(font);
                         }
                         return returnSelf(L);
                     })
        .addFunction("getFont", &getFont)
        .addChained("setText", [](TextField* t, std::string_view text) { t->setText(text); })
        .addFunction("getText", [](TextField* t) { return t->getText(); })
        .addChained("setVAlign", [](TextField* t, lua_Integer a) { t->setVAlign(vAlignOf(a)); })
        .addFunction("getVAlign", [](TextField* t) { return unsignedOf(t->getVAlign()); })
        .addChained("setHAlign", [](TextField* t, lua_Integer a) { t->setHAlign(hAlignOf(a)); })
        .addFunction("getHAlign", [](TextField* t) { return unsignedOf(t->getHAlign()); })
        .addChained("setAlign",
                    [](TextField* t, lua_Integer v, lua_Integer h) { t->setAlign(vAlignOf(v), hAlignOf(h)); })
        .addFunction("setOutlineColor", &setOutlineColor)
        .addFunction("getOutlineColor", [](TextField* t) { return t->getOutlineColor(); })
        .addChained("setOutline", [](TextField* t, float outline) { t->setOutline(outline); })
        .addFunction("getOutline", [](TextField* t) { return t->getOutline(); })
        .addChained("setWeight", [](TextField* t, float weight) { t->setWeight(weight); })
        .addFunction("getWeight", [](TextField* t) { return t->getWeight(); })
        .addChained("setFontSize", [](TextField* t, lua_Integer size) { t->setFontSize(static_cast<int32_t>(size)); })
        .addFunction("getFontSize", [](TextField* t) { return t->getFontSize(); })
        .addChained("setBreakLongWords", [](TextField* t, bool on) { t->setBreakLongWords(on); })
        .addFunction("getBreakLongWords", [](TextField* t) { return t->getBreakLongWords(); })
        .addChained("setMultiline", [](TextField* t, bool on) { t->setMultiline(on); })
        .addFunction("getMultiline", [](TextField* t) { return t->getMultiline(); })
        .addChained("setLinesOffset",
                    [](TextField* t, lua_Integer offset) { t->setLinesOffset(static_cast<int32_t>(offset)); })
        .addFunction("getLinesOffset", [](TextField* t) { return t->getLinesOffset(); })
        .addChained("setKerning", [](TextField* t, lua_Integer kerning) { t->setKerning(static_cast<int32_t>(kerning)); })
        .addFunction("getKerning", [](TextField* t) { return t->getKerning(); })
        .addChained("setHtmlText", [](TextField* t, const std::string& text) { t->setHtmlText(text); })
        .addFunction("getTextRect", &getTextRect)
        .addFunction("getFontScale", &getFontScale)
        .endClass();
}

}  // namespace lua::scene
