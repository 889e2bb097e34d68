/*
 * Registers the classes through which scripts read and change the library's structures in place.
 * addStructClasses does the work with macros that pair a getter with a setter; style floats and
 * viewport geometry pass through filters that replace or refuse a bad number. Colours take another
 * path: the style's Colors property hands out a small view with a pointer to the colour array, and
 * the view's metamethods convert between float and byte channels. The font atlas and the colour
 * view are entered in the owner's records when they are pushed, under the context they belong to.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <stdexcept>
#include <string_view>

#include "engine/imgui/imgui_frame_start.h"
#include "lua/imgui/imgui_module.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/color_lua.h"

// The struct classes of the module: thin accessors of ImGui's own
// structures (IO, style with its colour view, viewport, table sort request,
// vectors); the list clipper is in imgui_list_clipper.cpp. The classes
// without members are handles that functions hand out or take. What the IO
// and the style hand out (the font atlas, the colours) is released with
// their context (imgui_context_records.h).
namespace lua::imgui {

// The colours of one style, seen from Lua by index.
struct StyleColors_Lua {
    // Points into the style's own array and owns nothing: a copy of the view still changes the
    // same colours, and the pointer is good only while that style exists.
    ImVec4* colors = nullptr;
};

namespace {

// The macros begin without a dot so that they chain like a method, as in .FLOAT_FIELD(ImGuiIO,
// DeltaTime), and #field gives the property the name of the C++ field. This one stores the number
// as it comes; STYLE_FLOAT filters it.
#define FLOAT_FIELD(T, field) \
    addProperty(#field, [](const T* s) { return s->field; }, [](T* s, float v) { s->field = v; })
// A style number the library cannot take (imgui_frame_start.h) is the
// default style's at once, as it would be at the next frame: a rounding or
// padding of NaN or 1e30 drawn in the same frame stops the process.
const ImGuiStyle& defaultStyle() {
    // Built on first use, with the values the library's constructor sets. It is separate from the
    // style of any context, so what scripts write never changes the fallbacks.
    static const ImGuiStyle style;
    return style;
}
// Replaces without an error: NaN written to Alpha, for example, stores the default 1.0 and the
// script runs on.
float styleNumber(float value, float fallback) { return engine::imgui::usableStyleNumber(value) ? value : fallback; }
#define STYLE_FLOAT(field)                                         \
    addProperty(#field, [](const ImGuiStyle* s) { return s->field; }, \
                [](ImGuiStyle* s, float v) { s->field = styleNumber(v, defaultStyle().field); })
// Makes three properties of one field: the whole vector, then its parts with _x and _y added to
// the name. Each part is judged alone: for WindowPadding a NaN x becomes the default 8, while a
// usable y is kept.
#define STYLE_VECTOR(field)                                                                              \
    addProperty(#field, [](const ImGuiStyle* s) { return s->field; },                                   \
                [](ImGuiStyle* s, const ImVec2& v) {                                                    \
                    s->field = ImVec2(styleNumber(v.x, defaultStyle().field.x), styleNumber(v.y, defaultStyle().field.y)); \
                })                                                                                      \
        .addProperty(#field "_x", [](const ImGuiStyle* s) { return s->field.x; },                      \
                     [](ImGuiStyle* s, float v) { s->field.x = styleNumber(v, defaultStyle().field.x); }) \
        .addProperty(#field "_y", [](const ImGuiStyle* s) { return s->field.y; },                      \
                     [](ImGuiStyle* s, float v) { s->field.y = styleNumber(v, defaultStyle().field.y); })
// The viewport's geometry, which the frame's clip rectangles are made of: a
// position within +-1,000,000 and a size of 0 to 1,000,000 (a negative or
// NaN one stops the process at the next draw command).
float viewportNumber(float value, float minimum) {
    // Written as "not within the range" because NaN fails every comparison and so ends up here
    // too. With a minimum of 0 a value of -0.5 throws; with -1.0e6 it passes.
    if (!(value >= minimum && value <= 1.0e6f))
        throw std::runtime_error("ImGui: ImGuiViewport: a position is a number within -1000000 and 1000000, a size "
                                 "one within 0 and 1000000");
    return value;
}
// Takes -1.0e6f as the minimum for positions and 0 for sizes. In the whole-vector setter both
// parts are checked before the assignment, so a refused y leaves the old x in place as well.
#define VIEWPORT_VECTOR(field, minimum)                                                                       \
    addProperty(#field, [](const ImGuiViewport* v) { return v->field; },                                     \
                [](ImGuiViewport* v, const ImVec2& to) {                                                     \
                    v->field = ImVec2(viewportNumber(to.x, minimum), viewportNumber(to.y, minimum));         \
                })                                                                                           \
        .addProperty(#field "_x", [](const ImGuiViewport* v) { return v->field.x; },                        \
                     [](ImGuiViewport* v, float x) { v->field.x = viewportNumber(x, minimum); })            \
        .addProperty(#field "_y", [](const ImGuiViewport* v) { return v->field.y; },                        \
                     [](ImGuiViewport* v, float y) { v->field.y = viewportNumber(y, minimum); })
#define INT_FIELD(T, field) \
    addProperty(#field, [](const T* s) { return s->field; }, [](T* s, int v) { s->field = v; })
#define BOOL_FIELD(T, field) \
    addProperty(#field, [](const T* s) { return s->field; }, [](T* s, bool v) { s->field = v; })
// Only the parts become properties, not the vector itself: DisplaySize is reached from Lua as
// DisplaySize_x and DisplaySize_y.
#define VECTOR_PARTS(T, field)                                                                          \
    addProperty(#field "_x", [](const T* s) { return s->field.x; }, [](T* s, float v) { s->field.x = v; }) \
        .addProperty(#field "_y", [](const T* s) { return s->field.y; }, [](T* s, float v) { s->field.y = v; })

// A style colour channel as a byte: 0 below 0 (and for NaN), 255 above 1,
// else rounded to the nearest.
uint8_t channelByte(float channel) {
    // 0.5 gives 127.5 and ends as 128; -0.2 gives -51 and ends as 0; 1.2 gives 306 and ends as
    // 255.
    const float v = channel * 255.0f;
    // The negated comparison catches NaN as well. Both tests must come before the cast, since
    // converting NaN or a number out of range to uint8_t is undefined.
    if (!(v >= 0.0f))
        return 0;
    if (v > 255.0f)
        return 255;
    // v is at most 255 here, so adding a half gives at most 255.5, which the cast cuts to 255.
    return uint8_t(v + 0.5f);
}

// The index a colour key stands for, or -1 outside the colour table.
int colourIndex(lua_State* L) {
    // The key is the second argument of both metamethods. One that is not a number raises a Lua
    // error, so colours are reached by index and not by name. A 64-bit integer is cut to its low
    // 32 bits.
    const auto index = int32_t(uint32_t(uint64_t(luaL_checkinteger(L, 2))));
    // Compared as unsigned, so one test refuses both ends: -1 becomes 4294967295, far above the
    // count. Indices start at 0, as in the library.
    return uint32_t(index) < uint32_t(ImGuiCol_COUNT) ? index : -1;
}

StyleColors_Lua* colourView(lua_State* L) { return LuaIntf::CppObject::fetch<StyleColors_Lua>(L, 1, true); }

int readColour(lua_State* L) {
    StyleColors_Lua* view = colourView(L);
    const int index = colourIndex(L);
    // No result is pushed, so reading an index outside the table gives nil in Lua.
    if (index < 0)
        return 0;
    const ImVec4& c = view->colors[index];
    // The vector's x, y, z and w are red, green, blue and alpha.
    lua::scene::pushColor(L, engine::Color(channelByte(c.x), channelByte(c.y), channelByte(c.z), channelByte(c.w)));
    return 1;
}

int writeColour(lua_State* L) {
    StyleColors_Lua* view = colourView(L);
    const int index = colourIndex(L);
    // A write outside the table is dropped without an error, before the colour argument is looked
    // at.
    if (index < 0)
        return 0;
    const engine::Color c = lua::scene::colorFromLua(L, 3);
    // Changes the style itself, through the view's pointer. A byte survives the round trip: 128 is
    // stored as about 0.502, and readColour rounds that back to 128.
    view->colors[index] =
        ImVec4(float(c.r()) / 255.0f, float(c.g()) / 255.0f, float(c.b()) / 255.0f, float(c.a()) / 255.0f);
    return 0;
}

int colourCount(lua_State* L) {
    colourView(L);
    // The length is the number of colours, so the valid indices run from 0 to length - 1 and not
    // from 1 to length as in a Lua sequence.
    lua_pushinteger(L, ImGuiCol_COUNT);
    return 1;
}

// The sort request's first column request, a read-only reference, under the
// field's own name (the struct's name after "ImGuiTableSort").
constexpr auto kColumnRequests = & ImGuiTableSortSpecs::Specs;
// "ImGuiTableSort" has 14 characters, which leaves "Specs". The cut is at the front only, so the
// view still ends at the literal's terminating zero and its data() can be passed as a C string.
constexpr std::string_view kColumnRequestsName = std::string_view("ImGuiTableSortSpecs").substr(14);

// Registers T under a name with nothing in it, so that objects of this type have a class of their
// own in Lua.
template <class T>
void handleClass(LuaIntf::Module& module, const char* name) {
    module.beginClass<T>(name).endClass();
}

}  // namespace

// The getters of Fonts and Colors keep a reference to owner, so it has to live for as long as
// scripts can reach these classes.
void addStructClasses(lua_State* L, ImGuiModuleClass& owner) {
    LuaIntf::Module module = LuaIntf::LuaBinding(L).beginModule("ImGui");
    handleClass<ImDrawChannel>(module, "ImDrawChannel");
    handleClass<ImDrawCmd>(module, "ImDrawCmd");
    handleClass<ImDrawData>(module, "ImDrawData");
    // Empty only at this point: ImGuiModuleClass::init looks this class up by its name and adds
    // the draw-list functions to it.
    handleClass<ImDrawList>(module, "ImDrawList");
    handleClass<ImDrawListSharedData>(module, "ImDrawListSharedData");
    handleClass<ImDrawListSplitter>(module, "ImDrawListSplitter");
    handleClass<ImDrawVert>(module, "ImDrawVert");
    handleClass<ImFont>(module, "ImFont");
    handleClass<ImFontAtlas>(module, "ImFontAtlas");
    handleClass<ImFontBuilderIO>(module, "ImFontBuilderIO");
    handleClass<ImFontConfig>(module, "ImFontConfig");
    handleClass<ImFontGlyph>(module, "ImFontGlyph");
    handleClass<ImFontGlyphRangesBuilder>(module, "ImFontGlyphRangesBuilder");
    handleClass<ImColor>(module, "ImColor");
    handleClass<ImGuiContext>(module, "ImGuiContext");

    module.beginClass<ImGuiViewport>("ImGuiViewport")
        .INT_FIELD(ImGuiViewport, Flags)
        .VIEWPORT_VECTOR(Pos, -1.0e6f)
        .VIEWPORT_VECTOR(Size, 0.0f)
        .VIEWPORT_VECTOR(WorkPos, -1.0e6f)
        .VIEWPORT_VECTOR(WorkSize, 0.0f)
        .addFunction("GetCenter",
                     [](lua_State* L) {
                         const ImGuiViewport* v = LuaIntf::CppObject::fetch<ImGuiViewport>(L, 1);
                         // The centre comes back as two numbers, not as an ImVec2. A Pos.x of 100
                         // and a Size.x of 800 give 500.
                         lua_pushnumber(L, v->Pos.x + v->Size.x * 0.5f);
                         lua_pushnumber(L, v->Pos.y + v->Size.y * 0.5f);
                         return 2;
                     })
        .addFunction("GetWorkCenter",
                     [](lua_State* L) {
                         const ImGuiViewport* v = LuaIntf::CppObject::fetch<ImGuiViewport>(L, 1);
                         // The work area leaves out the main menu bar, so the two centres can
                         // differ: in a viewport 600 high at 0 with a bar of 20, this y is 20 +
                         // 290 = 310 and GetCenter's is 300.
                         lua_pushnumber(L, v->WorkPos.x + v->WorkSize.x * 0.5f);
                         lua_pushnumber(L, v->WorkPos.y + v->WorkSize.y * 0.5f);
                         return 2;
                     })
        .endClass();

    // FontGlobalScale has a filter of its own: a scale the library cannot use is stored as 1,
    // which leaves the text at its normal size.
    module.beginClass<ImGuiIO>("ImGuiIO")
        .INT_FIELD(ImGuiIO, ConfigFlags)
        .INT_FIELD(ImGuiIO, BackendFlags)
        .VECTOR_PARTS(ImGuiIO, DisplaySize)
        .FLOAT_FIELD(ImGuiIO, DeltaTime)
        .FLOAT_FIELD(ImGuiIO, IniSavingRate)
        .FLOAT_FIELD(ImGuiIO, MouseDoubleClickTime)
        .FLOAT_FIELD(ImGuiIO, MouseDoubleClickMaxDist)
        .FLOAT_FIELD(ImGuiIO, MouseDragThreshold)
        .FLOAT_FIELD(ImGuiIO, KeyRepeatDelay)
        .FLOAT_FIELD(ImGuiIO, KeyRepeatRate)
        .addProperty("FontGlobalScale", [](const ImGuiIO* io) { return io->FontGlobalScale; },
                     [](ImGuiIO* io, float v) { io->FontGlobalScale = engine::imgui::usableFontScale(v) ? v : 1.0f; })
        .VECTOR_PARTS(ImGuiIO, DisplayFramebufferScale)
        .FLOAT_FIELD(ImGuiIO, ConfigMemoryCompactTimer)
        .BOOL_FIELD(ImGuiIO, FontAllowUserScaling)
        .BOOL_FIELD(ImGuiIO, MouseDrawCursor)
        .BOOL_FIELD(ImGuiIO, ConfigMacOSXBehaviors)
        .BOOL_FIELD(ImGuiIO, ConfigInputTextCursorBlink)
        .BOOL_FIELD(ImGuiIO, ConfigDragClickToInputText)
        .BOOL_FIELD(ImGuiIO, ConfigWindowsResizeFromEdges)
        .BOOL_FIELD(ImGuiIO, ConfigWindowsMoveFromTitleBarOnly)
        .addPropertyReadOnly("Fonts",
                             [&owner](const ImGuiIO* io, lua_State* L) {
                                 // The atlas is entered under the context that holds this IO,
                                 // which is looked up from the IO and not assumed to be the
                                 // current one.
                                 owner.records().push(L, owner.records().holderOf(io), io->Fonts);
                                 // Takes the pushed object off the stack again and returns it as a
                                 // reference, so the getter leaves the stack as it found it.
                                 return LuaIntf::LuaRef::popFromStack(L);
                             })
        .endClass();

    module.beginClass<ImVec2>("ImVec2")
        .addProperty("x", [](const ImVec2* v) { return v->x; }, [](ImVec2* v, float x) { v->x = x; })
        .addProperty("y", [](const ImVec2* v) { return v->y; }, [](ImVec2* v, float y) { v->y = y; })
        .endClass();

    handleClass<ImGuiInputTextCallbackData>(module, "ImGuiInputTextCallbackData");

    addListClipper(module, owner);

    handleClass<ImGuiOnceUponAFrame>(module, "ImGuiOnceUponAFrame");
    handleClass<ImGuiPayload>(module, "ImGuiPayload");
    handleClass<ImGuiSizeCallbackData>(module, "ImGuiSizeCallbackData");
    handleClass<ImGuiStorage>(module, "ImGuiStorage");

    // The view has no named members: Colors[i] goes to readColour or writeColour, and #Colors to
    // colourCount.
    module.beginClass<StyleColors_Lua>("StyleColors_Lua")
        .addMetaFunction("__index", &readColour)
        .addMetaFunction("__newindex", &writeColour)
        .addMetaFunction("__len", &colourCount)
        .endClass();

    module.beginClass<ImGuiStyle>("ImGuiStyle")
        .STYLE_FLOAT(Alpha)
        .STYLE_FLOAT(DisabledAlpha)
        .STYLE_VECTOR(WindowPadding)
        .STYLE_FLOAT(WindowRounding)
        .STYLE_FLOAT(WindowBorderSize)
        .STYLE_VECTOR(WindowMinSize)
        .STYLE_VECTOR(WindowTitleAlign)
        .INT_FIELD(ImGuiStyle, WindowMenuButtonPosition)
        .STYLE_FLOAT(ChildRounding)
        .STYLE_FLOAT(ChildBorderSize)
        .STYLE_FLOAT(PopupRounding)
        .STYLE_FLOAT(PopupBorderSize)
        .STYLE_VECTOR(FramePadding)
        .STYLE_FLOAT(FrameRounding)
        .STYLE_FLOAT(FrameBorderSize)
        .STYLE_VECTOR(ItemSpacing)
        .STYLE_VECTOR(ItemInnerSpacing)
        .STYLE_VECTOR(CellPadding)
        .STYLE_VECTOR(TouchExtraPadding)
        .STYLE_FLOAT(IndentSpacing)
        .STYLE_FLOAT(ColumnsMinSpacing)
        .STYLE_FLOAT(ScrollbarSize)
        .STYLE_FLOAT(ScrollbarRounding)
        .STYLE_FLOAT(GrabMinSize)
        .STYLE_FLOAT(GrabRounding)
        .STYLE_FLOAT(LogSliderDeadzone)
        .STYLE_FLOAT(TabRounding)
        .STYLE_FLOAT(TabBorderSize)
        .STYLE_FLOAT(TabMinWidthForCloseButton)
        .INT_FIELD(ImGuiStyle, ColorButtonPosition)
        .STYLE_VECTOR(ButtonTextAlign)
        .STYLE_VECTOR(SelectableTextAlign)
        .STYLE_VECTOR(DisplayWindowPadding)
        .STYLE_VECTOR(DisplaySafeAreaPadding)
        .STYLE_FLOAT(MouseCursorScale)
        .BOOL_FIELD(ImGuiStyle, AntiAliasedLines)
        .BOOL_FIELD(ImGuiStyle, AntiAliasedLinesUseTex)
        .BOOL_FIELD(ImGuiStyle, AntiAliasedFill)
        .STYLE_FLOAT(CurveTessellationTol)
        .STYLE_FLOAT(CircleTessellationMaxError)
        .addPropertyReadOnly("Colors",
                             [&owner](const ImGuiStyle* s, lua_State* L) {
                                 // The view is a temporary and is pushed as a copy, but the
                                 // pointer inside it still leads to this style's colours. The
                                 // getter is given a const style, hence the cast: writeColour has
                                 // to write through the pointer.
                                 LuaIntf::pushValueCopy<StyleColors_Lua>(L, StyleColors_Lua{const_cast<ImVec4*>(s->Colors)});
                                 // Must stand between the push and the pop, as it works on the
                                 // value on top of the stack. It ties the view to the context that
                                 // holds the style.
                                 owner.records().rememberTop(L, owner.records().holderOf(s));
                                 return LuaIntf::LuaRef::popFromStack(L);
                             })
        .addFunction("ScaleAllSizes",
                     [](ImGuiStyle* s, float factor) {
                         // The negated test refuses NaN along with factors outside the range,
                         // before any size has been changed.
                         if (!(factor >= 0.0f && factor <= 100.0f))
                             throw std::runtime_error("ImGui: ImGuiStyle:ScaleAllSizes: the factor is a number from 0 to 100");
                         // Multiplies the current sizes and rounds them down, so calls add up and
                         // cannot be undone exactly: a size of 5 scaled by 0.5 becomes 2, and
                         // scaled by 2 after that it is 4.
                         s->ScaleAllSizes(factor);
                     })
        .endClass();

    // The property gives the library's pointer to the first of SpecsCount requests. SpecsDirty can
    // be written because the library sets it when the order changes and leaves it to the script to
    // clear it after sorting.
    module.beginClass<ImGuiTableSortSpecs>("ImGuiTableSortSpecs")
        .addPropertyReadOnly(kColumnRequestsName.data(), [](const ImGuiTableSortSpecs* s) { return s->*kColumnRequests; })
        .INT_FIELD(ImGuiTableSortSpecs, SpecsCount)
        .BOOL_FIELD(ImGuiTableSortSpecs, SpecsDirty)
        .endClass();
    // The type of what the property above hands out; it has no members of its own.
    handleClass<ImGuiTableColumnSortSpecs>(module, "ImGuiTableColumnSortSpecs");
    handleClass<ImGuiTextBuffer>(module, "ImGuiTextBuffer");
    handleClass<ImGuiTextFilter>(module, "ImGuiTextFilter");
}

}  // namespace lua::imgui
