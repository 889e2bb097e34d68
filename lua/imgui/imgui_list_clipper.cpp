// ImGui.ImGuiListClipper, the one class scripts construct. The library keeps
// the clippers begun in a context on a stack of its own and stops the
// process over a clipper used out of turn, so every use is checked first:
// a clipper is stepped and ended in its own context, innermost first, and
// its first step (the one that measures the item height) must have moved
// the cursor down. Its fields are read and, while it is not begun, written.
// A clipper left begun is ended at the end of its frame, or when its context
// ends; one the collector takes while begun gives its place on the library's
// stack to a stand-in, which the frame's end takes off.
#include <imgui.h>
#include <imgui_internal.h>

#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "engine/core/clamped_int.h"
#include "lua/imgui/imgui_context_records.h"
#include "lua/imgui/imgui_module.h"
#include "lua/kit/lua_kit.h"

namespace lua::imgui {
namespace {

// A clipper of a script: the context it was begun in.
struct ScriptClipper : ImGuiListClipper {
    ImGuiContext* context = nullptr;
};

// Takes the place of a collected clipper on the library's stack: the
// library writes to the clipper below the one it ends.
ImGuiListClipper& standIn() {
    static ImGuiListClipper& clipper = *new ImGuiListClipper();
    return clipper;
}

[[noreturn]] void refuseClipper(lua_State* L, const char* method, const char* problem) {
    luaL_error(L, "ImGui: ImGuiListClipper:%s: %s", method, problem);
    __builtin_unreachable();
}

void requireFrame(lua_State* L) {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope || !context->CurrentWindow)
        luaL_error(L, "ImGui: called outside a frame");
}

ScriptClipper& scriptClipper(ImGuiListClipper* clipper) { return *static_cast<ScriptClipper*>(clipper); }

// The library's record of a begun clipper; it must be the innermost one of
// the current context.
ImGuiListClipperData& requireInnermost(lua_State* L, ScriptClipper& clipper, const char* method) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (clipper.context != &g)
        refuseClipper(L, method, "the clipper was begun in another context");
    if (g.ClipperTempDataStacked < 1 || g.ClipperTempData[g.ClipperTempDataStacked - 1].ListClipper != &clipper)
        refuseClipper(L, method, "a clipper begun after this one is not ended yet");
    return g.ClipperTempData[g.ClipperTempDataStacked - 1];
}

// The step after the first item measures its height, which must be above 0
// (and, in a table, the first item one row). Null when it may.
const char* unmeasurableFirstItem(const ScriptClipper& clipper) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiWindow& window = *g.CurrentWindow;
    const ImGuiTable* table = g.CurrentTable;
    const float y = window.DC.CursorPos.y;
    if (table && !(table->RowPosY1 == clipper.StartPosY && table->RowPosY2 == y))
        return "in a table, the first item is one row: TableNextRow once before it";
    float height = (y - clipper.StartPosY) / float(clipper.DisplayEnd - clipper.DisplayStart);
    if (ImIsFloatAboveGuaranteedIntegerPrecision(clipper.StartPosY) || ImIsFloatAboveGuaranteedIntegerPrecision(y))
        height = window.DC.PrevLineSize.y + g.Style.ItemSpacing.y;
    if (!(height > 0.0f))
        return "the first item did not move the cursor down, so its height is unknown: draw it, or give Begin the "
               "item height";
    return nullptr;
}

void requireMeasurableFirstItem(lua_State* L, ScriptClipper& clipper, const ImGuiListClipperData& data) {
    if (clipper.ItemsHeight > 0.0f || data.StepNo != 1)
        return;
    ImGuiTable* table = ImGui::GetCurrentContext()->CurrentTable;
    // The step ends the table's row first; what it measures is known then.
    const bool rowEnded = table && table->IsInsideRow;
    if (rowEnded)
        ImGui::TableEndRow(table);
    if (const char* problem = unmeasurableFirstItem(clipper)) {
        // A row again, so that what the frame draws next goes into one, as
        // the table's end needs.
        if (rowEnded)
            ImGui::TableBeginRow(table);
        refuseClipper(L, "Step", problem);
    }
}

// The library refuses to destroy a clipper that was begun and not ended. A
// clipper collected while begun is ended when it is the innermost one of the
// current frame, else its place on the stack goes to the stand-in.
void deleteClipper(ImGuiListClipper* base) {
    ScriptClipper& clipper = scriptClipper(base);
    if (clipper.TempData) {
        ImGuiContext& g = *clipper.context;
        const int top = g.ClipperTempDataStacked - 1;
        const bool innermost = top >= 0 && g.ClipperTempData[top].ListClipper == &clipper;
        if (innermost && ImGui::GetCurrentContext() == &g && g.WithinFrameScope && g.CurrentWindow) {
            clipper.End();
        } else {
            for (int i = 0; i <= top; ++i)
                if (g.ClipperTempData[i].ListClipper == &clipper)
                    g.ClipperTempData[i].ListClipper = &standIn();
        }
    }
    clipper.TempData = nullptr;
    clipper.ItemsCount = -1;
    delete &clipper;
}

void beginClipper(ImGuiListClipper* base, lua_State* L) {
    ScriptClipper& clipper = scriptClipper(base);
    const double count = std::trunc(luaL_checknumber(L, 2));
    const float height = lua_gettop(L) >= 3 ? float(lua_tonumberx(L, 3, nullptr)) : -1.0f;
    requireFrame(L);
    if (clipper.TempData)
        luaL_error(L, "ImGuiListClipper: Begin again before End");
    if (!(count >= 0 && count <= double(INT_MAX)))
        refuseClipper(L, "Begin", "the count is a number of items, 0 or more");
    if (std::isnan(height))
        refuseClipper(L, "Begin", "the item height is a number (0 or less: measured from the first item)");
    clipper.context = ImGui::GetCurrentContext();
    clipper.Begin(int(count), height);
}

bool stepClipper(ImGuiListClipper* base, lua_State* L) {
    ScriptClipper& clipper = scriptClipper(base);
    requireFrame(L);
    if (!clipper.TempData)
        luaL_error(L, "ImGuiListClipper: Step before Begin or after the last step");
    const ImGuiListClipperData& data = requireInnermost(L, clipper, "Step");
    requireMeasurableFirstItem(L, clipper, data);
    if (clipper.Step())
        return true;
    // The library's last step leaves the clipper on its stack until End,
    // which would keep the clipper around it from stepping.
    if (clipper.TempData)
        clipper.End();
    return false;
}

// A clipper that is not begun has nothing to end: the library's End would
// seek the cursor through the step data it lacks (when the script wrote
// ItemsCount and DisplayStart), so only what End leaves is set.
void endClipper(ImGuiListClipper* base, lua_State* L) {
    ScriptClipper& clipper = scriptClipper(base);
    if (!clipper.TempData) {
        clipper.ItemsCount = -1;
        return;
    }
    requireFrame(L);
    requireInnermost(L, clipper, "End");
    clipper.End();
}

void forceClipperRange(ImGuiListClipper* base, lua_State* L) {
    ScriptClipper& clipper = scriptClipper(base);
    const int first = engine::truncateClamped(luaL_checknumber(L, 2));
    const int last = engine::truncateClamped(luaL_checknumber(L, 3));
    if (!clipper.TempData || clipper.DisplayStart >= 0 || first > last)
        luaL_error(L, "ImGuiListClipper: ForceDisplayRangeByIndices needs Begin, no step yet, and first <= last");
    requireFrame(L);
    requireInnermost(L, clipper, "ForceDisplayRangeByIndices");
    clipper.ForceDisplayRangeByIndices(first, last);
}

// A field: read always, written only while the clipper is not begun (the
// steps rely on what they set).
template <class V, V ImGuiListClipper::*field>
void writeField(ImGuiListClipper* clipper, V value) {
    if (clipper->TempData)
        throw std::runtime_error("ImGui: ImGuiListClipper: its fields are the clipper's own while it is begun");
    clipper->*field = value;
}

#define CLIPPER_FIELD(type, field)                                                    \
    addProperty(                                                                      \
        #field, [](const ImGuiListClipper* c) { return c->field; },                   \
        &writeField<type, &ImGuiListClipper::field>)

}  // namespace

void endLeftClippers(ImGuiContext& g) {
    for (int i = g.ClipperTempDataStacked - 1; i >= 0; --i) {
        ImGuiListClipper* clipper = g.ClipperTempData[i].ListClipper;
        if (clipper && clipper != &standIn()) {
            clipper->TempData = nullptr;
            clipper->ItemsCount = -1;
        }
        g.ClipperTempData[i].ListClipper = nullptr;
    }
    g.ClipperTempDataStacked = 0;
}

void addListClipper(LuaIntf::Module& module, ImGuiModuleClass& owner) {
    module.beginClass<ImGuiListClipper>("ImGuiListClipper")
        .addConstructor([] { return std::shared_ptr<ImGuiListClipper>(new ScriptClipper(), &deleteClipper); })
        .CLIPPER_FIELD(int, DisplayStart)
        .CLIPPER_FIELD(int, DisplayEnd)
        .CLIPPER_FIELD(int, ItemsCount)
        .CLIPPER_FIELD(float, ItemsHeight)
        .CLIPPER_FIELD(float, StartPosY)
        .addFunction("Begin",
                     [&owner](ImGuiListClipper* clipper, lua_State* L) {
                         beginClipper(clipper, L);
                         owner.records().watch(scriptClipper(clipper).context);
                     })
        .addFunction("Step", &stepClipper)
        .addFunction("End", &endClipper)
        .addFunction("ForceDisplayRangeByIndices", &forceClipperRange)
        .endClass();
}

}  // namespace lua::imgui
