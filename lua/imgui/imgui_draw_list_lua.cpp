// The draw-list functions of ImGui.ImDrawList: each draws into the current
// window's list. The clip and texture stacks keep the window's own entry,
// channels stay within the split, and primitives are written only into the
// room PrimReserve made, which is written in full or given back before the
// list takes another reservation (or its window ends): the library checks
// none of that itself.
#include <cmath>

#include "engine/imgui/imgui_prim_room.h"
#include "lua/imgui/imgui_argument_checks.h"
#include "lua/imgui/imgui_function_macros.h"
#include "lua/imgui/imgui_guards.h"
#include "lua/imgui/imgui_limits.h"
#include "lua/imgui/imgui_scopes.h"

namespace lua::imgui {
namespace {

// A window keeps two clip rectangles of its own (outer and inner) on its
// draw list while it is open; End takes the inner one off.
constexpr int kWindowClipRects = 2;

// The current window's list, after the arguments have been read.
ImDrawList& list() { return *ImGui::GetWindowDrawList(); }

// A script names a texture by an unsigned integer, which becomes the library's ImTextureID by way
// of uintptr_t, an integer wide enough for a pointer.
ImTextureID textureArgument(Args& args) { return reinterpret_cast<ImTextureID>(uintptr_t(args.uinteger())); }

// Room left by PrimReserve for vertices and indices.
void requireRoom(lua_State* L, int vertices, int indices) {
    // The room is what PrimReserve took less what has been written since, and both counts must fit
    // in it. After PrimReserve(6, 4) one PrimRect, which needs 4 vertices and 6 indices, fits
    // exactly, and a second one raises. The primitive functions call this after reading their
    // arguments and before writing, so a refused call has written nothing.
    const engine::imgui::PrimRoom room = engine::imgui::openRoom(list());
    require(L, room.vertices >= vertices && room.indices >= indices, "primitive written past the room PrimReserve made");
}

// The list as a window's Begin leaves it, after the internal resets.
void restoreWindowState(ImDrawList& l) {
    // Expects the empty stacks that _ResetForNewFrame leaves. Pushed onto older entries, these
    // would make the stacks deeper than popClipRect, popTextureId and requireListAsBegun take the
    // window's own share to be.
    ImGuiContext& g = context();
    l.PushTextureID(g.Font->ContainerAtlas->TexID);
    // Both entries get the window's present ClipRect, so the depth is kWindowClipRects again.
    for (int i = 0; i < kWindowClipRects; ++i)
        l.PushClipRect(window().ClipRect.Min, window().ClipRect.Max);
}

// The internal resets empty the list's stacks and channels: what pushed on
// them (the script, columns, a table, a menu bar) would pop from an empty
// one later. They are taken only while the list is as its window's Begin
// left it.
void requireListAsBegun(lua_State* L) {
    const ImDrawList& l = list();
    const ImGuiContext& g = context();
    // Two clip rectangles and one texture are the window's own entries. A splitter that was never
    // split counts 0 and a merged one 1, so only a count above 1 means open channels. A table is
    // compared by both its windows, since a scrolling table has an inner window apart from the
    // outer one.
    const bool inUse = l._ClipRectStack.Size != kWindowClipRects || l._TextureIdStack.Size != 1 ||
                       l._Splitter._Count > 1 || window().DC.CurrentColumns || window().DC.MenuBarAppending ||
                       (g.CurrentTable && (g.CurrentTable->InnerWindow == &window() || g.CurrentTable->OuterWindow == &window()));
    if (inUse)
        refuseArgument(L, "the list is in use (clip rectangles or textures pushed, channels split, columns, a table or "
                          "the menu bar in its window): only a list as its window began it is reset");
}

// A table entry for a list method without arguments or results: the name serves both as the
// script's name, through #name, and as the method called. A method that needs a check first gets a
// function of its own instead. ChannelsMerge can stand here because the library returns at once
// when nothing is split.
#define VEK_DRAW_VOID(name)           \
    {#name, [](lua_State* L) -> int { \
         Args args(L);                \
         list().name();               \
         return 0;                    \
     }}

// Each args call reads the next argument, and C++ leaves open the order in which the arguments of
// one call are evaluated. So every read but the last goes into a local first, and only the last
// may stand inside the library call. The functions below keep to this too.
int addLine(lua_State* L) {
    Args args(L);
    const ImVec2 a = args.pair();
    const ImVec2 b = args.pair();
    const ImU32 colour = args.packed();
    list().AddLine(a, b, colour, args.optNum(1.0f));
    return 0;
}

// The corner flags of a rectangle: the library's RoundCorners bits (16 and
// up), or the old corner flags it still reads (1 to 15, or -1 for all);
// other values with bits in the lowest four stop the process in the
// library.
int cornerFlags(Args& args) {
    // -1 needs its own exception because its lowest four bits are all set. 0, 16 and 240 pass with
    // those bits clear, 5 passes as an old flag, and 17 is refused: it is above 15 and 17 & 0x0F
    // is 1.
    const int flags = args.optWhole(0);
    if (flags != -1 && !(flags >= 1 && flags <= 15) && (flags & 0x0F) != 0)
        refuseArgument(args, "the corner flags are -1, the old ones of 1 to 15, or RoundCorners bits of 16 and up "
                             "with the lowest four clear");
    return flags;
}

int addRect(lua_State* L) {
    Args args(L);
    const ImVec2 a = args.pair();
    const ImVec2 b = args.pair();
    const ImU32 colour = args.packed();
    const float rounding = optRadiusArgument(args);
    // The flags come before the thickness in the script's argument list, so they are read into a
    // local here; in addRectFilled they are the last read.
    const int flags = cornerFlags(args);
    list().AddRect(a, b, colour, rounding, flags, args.optNum(1.0f));
    return 0;
}

int addRectFilled(lua_State* L) {
    Args args(L);
    const ImVec2 a = args.pair();
    const ImVec2 b = args.pair();
    const ImU32 colour = args.packed();
    const float rounding = optRadiusArgument(args);
    list().AddRectFilled(a, b, colour, rounding, cornerFlags(args));
    return 0;
}

int addRectFilledMultiColor(lua_State* L) {
    Args args(L);
    const ImVec2 a = args.pair();
    const ImVec2 b = args.pair();
    // The colours go round the rectangle from the upper left: upper right, lower right, lower
    // left.
    ImU32 c[4];
    for (ImU32& colour : c)
        colour = args.packed();
    list().AddRectFilledMultiColor(a, b, c[0], c[1], c[2], c[3]);
    return 0;
}

// The library strokes and fills a shape in stack room of up to 40 bytes a
// point: a shape of more points than this would overflow the stack.
constexpr int kMaxShapePoints = 20000;
// Bounds the sample numbers of pathArcToFast and pathArcToFastEx. A twelfth of 1000000 times 48 is
// 48 million, which still fits an int.
constexpr double kMaxTwelfths = 1.0e6;
// Bounds the angles of pathArcTo: 1000000 radians are about 7.6 million 48ths of a circle, which
// still fit an int.
constexpr double kMaxRadians = 1.0e6;

// The count is a double so that callers can add 1 to the largest int, or subtract two far ends,
// without overflow. Exactly 20000 points pass, which at 40 bytes each is 800000 bytes of stack. A
// NaN would pass the comparison too, so pathArcTo refuses one before it computes its count.
void requireShapePoints(Args& args, double points) {
    if (points > kMaxShapePoints)
        refuseArgument(args, "a shape of more than 20000 points");
}

// The centre and radius that circles, polygons and arcs begin with.
struct Round {
    ImVec2 centre;
    float radius;
};

// A radius that is not a finite number reaches the library's table of
// circle segments as an index out of its range.
float finiteRadius(Args& args) {
    // std::isfinite turns away NaN as well as both infinities, before requireRadius applies its
    // own rule to what is left.
    const float radius = args.num();
    if (!std::isfinite(radius))
        refuseArgument(args, "the radius is a finite number");
    return requireRadius(args, radius);
}

// Reads the centre first and the radius second; the caller goes on with the argument after them.
Round readRound(Args& args) {
    const ImVec2 centre = args.pair();
    return {centre, finiteRadius(args)};
}

// N is deduced from the array, so the number of pairs read always matches its size: an array of 4
// points takes 4 pairs.
template <int N>
void readPoints(Args& args, ImVec2 (&points)[N]) {
    for (ImVec2& point : points)
        point = args.pair();
}

int addQuad(lua_State* L) {
    Args args(L);
    ImVec2 p[4];
    readPoints(args, p);
    const ImU32 colour = args.packed();
    list().AddQuad(p[0], p[1], p[2], p[3], colour, args.optNum(1.0f));
    return 0;
}

int addQuadFilled(lua_State* L) {
    Args args(L);
    ImVec2 p[4];
    readPoints(args, p);
    list().AddQuadFilled(p[0], p[1], p[2], p[3], args.packed());
    return 0;
}

int addTriangle(lua_State* L) {
    Args args(L);
    ImVec2 p[3];
    readPoints(args, p);
    const ImU32 colour = args.packed();
    list().AddTriangle(p[0], p[1], p[2], colour, args.optNum(1.0f));
    return 0;
}

int addTriangleFilled(lua_State* L) {
    Args args(L);
    ImVec2 p[3];
    readPoints(args, p);
    list().AddTriangleFilled(p[0], p[1], p[2], args.packed());
    return 0;
}

int addCircle(lua_State* L) {
    Args args(L);
    const auto [centre, radius] = readRound(args);
    const ImU32 colour = args.packed();
    // With 0 segments the library chooses a count from the radius, and it clamps a count given
    // explicitly. AddNgon takes its count as it is, which is why addNgon calls requireShapePoints
    // and this function does not.
    const int segments = args.optWhole(0);
    list().AddCircle(centre, radius, colour, segments, args.optNum(1.0f));
    return 0;
}

int addCircleFilled(lua_State* L) {
    Args args(L);
    const auto [centre, radius] = readRound(args);
    const ImU32 colour = args.packed();
    list().AddCircleFilled(centre, radius, colour, args.optWhole(0));
    return 0;
}

int addNgon(lua_State* L) {
    Args args(L);
    const auto [centre, radius] = readRound(args);
    const ImU32 colour = args.packed();
    // The count has no default here. One of 2 or less, negative ones included, passes the check
    // below and the library then draws nothing.
    const int segments = args.whole();
    requireShapePoints(args, segments);
    list().AddNgon(centre, radius, colour, segments, args.optNum(1.0f));
    return 0;
}

int addNgonFilled(lua_State* L) {
    Args args(L);
    const auto [centre, radius] = readRound(args);
    const ImU32 colour = args.packed();
    const int segments = args.whole();
    requireShapePoints(args, segments);
    list().AddNgonFilled(centre, radius, colour, segments);
    return 0;
}

int addText(lua_State* L) {
    Args args(L);
    const ImVec2 at = args.pair();
    const ImU32 colour = args.packed();
    const char* text = args.str();
    // AddText expects the font atlas's texture on top of the list's texture stack. The test runs
    // before anything is drawn, so a refused call leaves the list as it was.
    if (foreignTextureOnTop(context()))
        refuseArgument(args, "text is drawn with the font's texture: PopTextureID first");
    list().AddText(at, colour, text);
    return 0;
}

int addBezierCubic(lua_State* L) {
    Args args(L);
    ImVec2 p[4];
    readPoints(args, p);
    const ImU32 colour = args.packed();
    // The thickness is a required argument here, unlike that of the lines and outlines above.
    const float thickness = args.num();
    const int segments = args.optWhole(0);
    // A curve of n segments has n + 1 points, the start included: 12 segments make 13 points, and
    // 19999 is the largest count that passes. 0 passes as well and has the library divide the
    // curve by its own tolerance.
    requireShapePoints(args, double(segments) + 1);
    list().AddBezierCubic(p[0], p[1], p[2], p[3], colour, thickness, segments);
    return 0;
}

int addBezierQuadratic(lua_State* L) {
    // Three points: the start, one control point and the end.
    Args args(L);
    ImVec2 p[3];
    readPoints(args, p);
    const ImU32 colour = args.packed();
    const float thickness = args.num();
    const int segments = args.optWhole(0);
    requireShapePoints(args, double(segments) + 1);
    list().AddBezierQuadratic(p[0], p[1], p[2], colour, thickness, segments);
    return 0;
}

int addImage(lua_State* L) {
    Args args(L);
    // The texture holds for this image alone: the library pushes it if it differs from the current
    // one and pops it afterwards, so the script's texture stack is unchanged.
    const ImTextureID texture = textureArgument(args);
    const ImVec2 a = args.pair();
    const ImVec2 b = args.pair();
    const ImVec2 uv0 = args.pair();
    const ImVec2 uv1 = args.pair();
    list().AddImage(texture, a, b, uv0, uv1, args.packed());
    return 0;
}

int addImageQuad(lua_State* L) {
    Args args(L);
    const ImTextureID texture = textureArgument(args);
    ImVec2 p[4];
    readPoints(args, p);
    // All four corners come before all four texture coordinates, and uv[i] belongs to corner p[i].
    ImVec2 uv[4];
    readPoints(args, uv);
    list().AddImageQuad(texture, p[0], p[1], p[2], p[3], uv[0], uv[1], uv[2], uv[3], args.packed());
    return 0;
}

int addImageRounded(lua_State* L) {
    Args args(L);
    const ImTextureID texture = textureArgument(args);
    const ImVec2 a = args.pair();
    const ImVec2 b = args.pair();
    const ImVec2 uv0 = args.pair();
    const ImVec2 uv1 = args.pair();
    const ImU32 colour = args.packed();
    const float rounding = radiusArgument(args);
    list().AddImageRounded(texture, a, b, uv0, uv1, colour, rounding, cornerFlags(args));
    return 0;
}

int pushClipRect(lua_State* L) {
    Args args(L);
    const ImVec2 a = args.pair();
    const ImVec2 b = args.pair();
    // The third argument, false by default, has the new rectangle cut to the one in force; without
    // it the rectangle replaces that one even where it is larger.
    list().PushClipRect(a, b, args.optBool(false));
    // The push is noted under the same scope that popClipRect passes to closing.
    // PushClipRectFullScreen notes it too, so PopClipRect ends either kind.
    opened(Scope::drawListClipRect);
    return 0;
}

int popClipRect(lua_State* L) {
    Args args(L);
    // The window's two entries must stay. After one push by the script the size is 3 and a pop is
    // allowed; at 2 it raises.
    require(L, list()._ClipRectStack.Size > kWindowClipRects, "PopClipRect without PushClipRect");
    // Runs before the pop, so that an error raised in it would leave the clip stack untouched.
    closing(L, Scope::drawListClipRect);
    list().PopClipRect();
    return 0;
}

int pushTextureId(lua_State* L) {
    Args args(L);
    // The texture stays in force for what is drawn until PopTextureID, and addText refuses to draw
    // while a texture other than the font's is on top.
    list().PushTextureID(textureArgument(args));
    return 0;
}

int popTextureId(lua_State* L) {
    Args args(L);
    // The lowest entry is the window's own, so a pop needs a size of at least 2.
    require(L, list()._TextureIdStack.Size > 1, "PopTextureID without PushTextureID");
    list().PopTextureID();
    return 0;
}

int clipRectMin(lua_State* L) {
    // The library reads the top of the clip stack, which popClipRect never lets fall below the
    // window's own entries.
    Args args(L);
    return pushVector(L, list().GetClipRectMin());
}

int clipRectMax(lua_State* L) {
    Args args(L);
    return pushVector(L, list().GetClipRectMax());
}

int pathLineTo(lua_State* L) {
    Args args(L);
    // The point is added to the list's _Path, which lives on between script calls until
    // PathFillConvex, PathStroke or PathClear empties it.
    list().PathLineTo(args.pair());
    return 0;
}

int pathLineToMergeDuplicate(lua_State* L) {
    Args args(L);
    // A point equal to the path's last one is left out, so the path may stay as long as it was.
    list().PathLineToMergeDuplicate(args.pair());
    return 0;
}

int pathFillConvex(lua_State* L) {
    Args args(L);
    const ImU32 colour = args.packed();
    // The path can have been built up by many calls, so its whole length is checked here, where
    // the library needs stack room for it. A refused call leaves the path standing; PathClear
    // empties it.
    requireShapePoints(args, list()._Path.Size);
    list().PathFillConvex(colour);
    return 0;
}

int pathStroke(lua_State* L) {
    Args args(L);
    const ImU32 colour = args.packed();
    const int flags = args.optWhole(0);
    const float thickness = args.optNum(1.0f);
    requireShapePoints(args, list()._Path.Size);
    list().PathStroke(colour, flags, thickness);
    return 0;
}

int pathArcTo(lua_State* L) {
    Args args(L);
    const auto [centre, radius] = readRound(args);
    const float low = args.num();
    const float high = args.num();
    const int segments = args.optWhole(0);
    // Without segments the library samples the arc in 48ths of a circle,
    // counted in int from the angles.
    if (!(std::fabs(low) <= kMaxRadians && std::fabs(high) <= kMaxRadians))
        refuseArgument(args, "the angles are numbers from -1000000 to 1000000");
    // The estimate counts 48 samples for a full turn and 2 more for ends that fall between
    // samples: from 0 to 2 pi it gives 48 + 2 = 50 points. The angles were bounded just above, so
    // neither NaN nor infinity gets here.
    if (segments <= 0)
        requireShapePoints(args, std::fabs(double(high) - low) * 48 / (2 * M_PI) + 2);
    list().PathArcTo(centre, radius, low, high, segments);
    return 0;
}

int pathArcToFast(lua_State* L) {
    Args args(L);
    const auto [centre, radius] = readRound(args);
    const int low = args.whole();
    const int high = args.whole();
    // The library takes twelfths of the circle as 48ths, multiplying them.
    if (std::abs(double(low)) > kMaxTwelfths || std::abs(double(high)) > kMaxTwelfths)
        refuseArgument(args, "the angles are twelfths of a circle from -1000000 to 1000000");
    // Each twelfth is four samples, and the first point is counted too: from 0 to 12 that is 12 *
    // 4 + 1 = 49 points. The subtraction is done in double, whatever the sign of the span.
    requireShapePoints(args, std::abs(double(high) - low) * 4 + 1);
    list().PathArcToFast(centre, radius, low, high);
    return 0;
}

// The library's curve functions take the path's last element as their start without asking whether
// there is one, so PathLineTo or another path function has to come first.
void requirePathPoint(lua_State* L) { require(L, list()._Path.Size > 0, "a curve starts from the path's last point: the path is empty"); }

int pathBezierCubic(lua_State* L) {
    Args args(L);
    // Only two control points and the end are passed, since the start is already in the path. The
    // points that the curve adds are counted later, by pathStroke or pathFillConvex.
    ImVec2 p[3];
    readPoints(args, p);
    const int segments = args.optWhole(0);
    requirePathPoint(L);
    list().PathBezierCubicCurveTo(p[0], p[1], p[2], segments);
    return 0;
}

int pathBezierQuadratic(lua_State* L) {
    Args args(L);
    // One control point and the end; the start is the path's last point.
    ImVec2 p[2];
    readPoints(args, p);
    const int segments = args.optWhole(0);
    requirePathPoint(L);
    list().PathBezierQuadraticCurveTo(p[0], p[1], segments);
    return 0;
}

int pathRect(lua_State* L) {
    Args args(L);
    const ImVec2 a = args.pair();
    const ImVec2 b = args.pair();
    const float rounding = optRadiusArgument(args);
    list().PathRect(a, b, rounding, cornerFlags(args));
    return 0;
}

int channelsSplit(lua_State* L) {
    Args args(L);
    const int count = args.whole();
    if (count < 1 || count > kMaxChannels)
        luaL_error(L, "ImGui: ChannelsSplit takes 1 to %d channels, not %d", kMaxChannels, count);
    // The library does not nest splits. A count of 0 (never split) or 1 (merged, or split into
    // one) may be split anew.
    require(L, list()._Splitter._Count <= 1, "ChannelsSplit again before ChannelsMerge");
    list().ChannelsSplit(count);
    return 0;
}

int channelsSetCurrent(lua_State* L) {
    Args args(L);
    const int channel = args.whole();
    ImDrawList& l = list();
    // Channels are numbered from 0: after ChannelsSplit(3) the channels 0, 1 and 2 exist, and 3
    // raises.
    require(L, channel >= 0 && channel < l._Splitter._Count, "ChannelsSetCurrent: no such channel");
    l.ChannelsSetCurrent(channel);
    return 0;
}

int primReserve(lua_State* L) {
    Args args(L);
    // Indices come before vertices, as in the library's PrimReserve, while requireRoom takes them
    // the other way round.
    const int indices = args.whole();
    const int vertices = args.whole();
    // The index count is bounded too, though the message names only the vertices' limit: 1 << 24
    // is 16777216, so 16777215 is the most.
    require(L, indices >= 0 && vertices >= 0 && vertices < 65536 && indices < (1 << 24),
            "PrimReserve takes 0 or more indices and 0 to 65535 vertices");
    ImDrawList& l = list();
    // A second reservation would pass over what is left of the first.
    require(L, !engine::imgui::openRoom(l).open(), engine::imgui::kRoomLeftOpen);
    // The library adds the indices to the last draw command at once, so that command already
    // covers the room before anything is written in it; this is why the room is filled directly
    // afterwards.
    l.PrimReserve(indices, vertices);
    // Room that the script leaves, and a widget's reservation then passes
    // over, draws nothing.
    engine::imgui::fillOpenRoom(l);
    return 0;
}

// Only what is left unwritten can be given back: the library moves the
// ends of the buffers, not the write positions.
int primUnreserve(lua_State* L) {
    Args args(L);
    const int indices = args.whole();
    const int vertices = args.whole();
    require(L, indices >= 0 && vertices >= 0, "PrimUnreserve takes 0 or more indices and vertices");
    ImDrawList& l = list();
    const engine::imgui::PrimRoom room = engine::imgui::openRoom(l);
    // The library subtracts the indices from the last draw command's unsigned ElemCount. If a new
    // command began after the reservation, say by a change of clip rectangle, it may hold fewer
    // than are given back, and the subtraction would wrap. The test for negative numbers above
    // makes the cast to unsigned exact.
    require(L, indices <= room.indices && vertices <= room.vertices && l.CmdBuffer.Size > 0 &&
                   unsigned(indices) <= l.CmdBuffer.back().ElemCount,
            "PrimUnreserve more than was reserved and not yet written");
    l.PrimUnreserve(indices, vertices);
    return 0;
}

int primRect(lua_State* L) {
    Args args(L);
    const ImVec2 a = args.pair();
    const ImVec2 c = args.pair();
    const ImU32 colour = args.packed();
    // A rectangle is two triangles: 4 corners and 6 indices.
    requireRoom(L, 4, 6);
    list().PrimRect(a, c, colour);
    return 0;
}

int primRectUV(lua_State* L) {
    Args args(L);
    const ImVec2 a = args.pair();
    const ImVec2 c = args.pair();
    // The first texture coordinate belongs to corner a and the second to corner c; the library
    // derives the other two corners from them.
    const ImVec2 uva = args.pair();
    const ImVec2 uvc = args.pair();
    const ImU32 colour = args.packed();
    requireRoom(L, 4, 6);
    list().PrimRectUV(a, c, uva, uvc, colour);
    return 0;
}

int primQuadUV(lua_State* L) {
    Args args(L);
    ImVec2 p[4];
    readPoints(args, p);
    ImVec2 uv[4];
    readPoints(args, uv);
    const ImU32 colour = args.packed();
    requireRoom(L, 4, 6);
    list().PrimQuadUV(p[0], p[1], p[2], p[3], uv[0], uv[1], uv[2], uv[3], colour);
    return 0;
}

// PrimVtx writes a vertex together with an index that refers to it, and PrimWriteVtx the vertex
// alone. The flag selects the call and the room it needs, so the two must change together.
template <bool WithIndex>
int primVertex(lua_State* L) {
    Args args(L);
    const ImVec2 pos = args.pair();
    const ImVec2 uv = args.pair();
    const ImU32 colour = args.packed();
    requireRoom(L, 1, WithIndex ? 1 : 0);
    if (WithIndex)
        list().PrimVtx(pos, uv, colour);
    else
        list().PrimWriteVtx(pos, uv, colour);
    return 0;
}

int primWriteIdx(lua_State* L) {
    Args args(L);
    const auto index = ImDrawIdx(uint32_t(args.whole()));
    // An index alone takes no vertex room, so this works even when the reserved vertices have all
    // been written.
    requireRoom(L, 0, 1);
    list().PrimWriteIdx(index);
    return 0;
}

int calcCircleSegments(lua_State* L) {
    Args args(L);
    const float radius = finiteRadius(args);
    // The library looks the radius, rounded up, up in a table of segment counts that starts at 0;
    // a negative radius has no entry there.
    if (radius < 0.0f)
        refuseArgument(args, "the radius is 0 or more");
    return pushNumber(L, list()._CalcCircleAutoSegmentCount(radius));
}

int pathArcToFastEx(lua_State* L) {
    Args args(L);
    const auto [centre, radius] = readRound(args);
    const int low = args.whole();
    const int high = args.whole();
    // A step of 0 or less has the library choose one from the radius.
    const int step = args.whole();
    // The library steps from one sample to the other in int.
    if (std::abs(double(low)) > kMaxTwelfths || std::abs(double(high)) > kMaxTwelfths)
        refuseArgument(args, "the samples are from -1000000 to 1000000");
    // The ends are samples already, 48 to the circle, so there is no factor of 4 as in
    // pathArcToFast: from 0 to 48 gives 49 points. That is the count for a step of 1; a larger
    // step gives fewer.
    requireShapePoints(args, std::abs(double(high) - low) + 1);
    list()._PathArcToFastEx(centre, radius, low, high, step);
    return 0;
}

int pathArcToN(lua_State* L) {
    Args args(L);
    const auto [centre, radius] = readRound(args);
    const float low = args.num();
    const float high = args.num();
    const int segments = args.whole();
    // The library divides by the segment count to place each point, so 0 cannot be let through.
    require(L, segments > 0, "_PathArcToN needs one segment or more");
    requireShapePoints(args, double(segments) + 1);
    list()._PathArcToN(centre, radius, low, high, segments);
    return 0;
}

// The internal resets leave the list as the window's Begin does, so that the
// window's End and later drawing still find its clip and texture.
int resetForNewFrame(lua_State* L) {
    Args args(L);
    // Must come before the reset, which wipes the very stacks and channels that it examines.
    requireListAsBegun(L);
    // Drops what the list has collected in this frame, drawing included, and starts it again with
    // one empty draw command.
    list()._ResetForNewFrame();
    restoreWindowState(list());
    return 0;
}

int clearFreeMemory(lua_State* L) {
    Args args(L);
    requireListAsBegun(L);
    list()._ClearFreeMemory();
    // _ClearFreeMemory leaves the list without any draw command. The reset adds the first one
    // again, which the pushes in restoreWindowState need, since they look at the last command.
    list()._ResetForNewFrame();
    restoreWindowState(list());
    return 0;
}

int popUnusedDrawCmd(lua_State* L) {
    Args args(L);
    // The library removes the last command if it is empty. The only one has to stay, because later
    // drawing adds to the last command without asking whether there is one.
    if (list().CmdBuffer.Size > 1)
        list()._PopUnusedDrawCmd();
    return 0;
}

int tryMergeDrawCmds(lua_State* L) {
    // Merging compares the last command with the one before it, so two are needed.
    Args args(L);
    if (list().CmdBuffer.Size > 1)
        list()._TryMergeDrawCmds();
    return 0;
}

// Pairs each name a script uses with its function. AddBezierCurve and PathBezierCurveTo are second
// names for the cubic functions, so a change to those reaches both names.
const Function kFunctions[] = {
    {"PushClipRect", &pushClipRect},
    {"PushClipRectFullScreen",
     [](lua_State* L) -> int {
         Args args(L);
         // Takes no rectangle, as the library uses its own full-screen one, and is not cut to the
         // clip rectangle in force.
         list().PushClipRectFullScreen();
         opened(Scope::drawListClipRect);
         return 0;
     }},
    {"PopClipRect", &popClipRect},
    {"PushTextureID", &pushTextureId},
    {"PopTextureID", &popTextureId},
    {"GetClipRectMin", &clipRectMin},
    {"GetClipRectMax", &clipRectMax},
    {"AddLine", &addLine},
    {"AddRect", &addRect},
    {"AddRectFilled", &addRectFilled},
    {"AddRectFilledMultiColor", &addRectFilledMultiColor},
    {"AddQuad", &addQuad},
    {"AddQuadFilled", &addQuadFilled},
    {"AddTriangle", &addTriangle},
    {"AddTriangleFilled", &addTriangleFilled},
    {"AddCircle", &addCircle},
    {"AddCircleFilled", &addCircleFilled},
    {"AddNgon", &addNgon},
    {"AddNgonFilled", &addNgonFilled},
    {"AddText", &addText},
    {"AddBezierCubic", &addBezierCubic},
    {"AddBezierQuadratic", &addBezierQuadratic},
    {"AddImage", &addImage},
    {"AddImageQuad", &addImageQuad},
    {"AddImageRounded", &addImageRounded},
    VEK_DRAW_VOID(PathClear),
    {"PathLineTo", &pathLineTo},
    {"PathLineToMergeDuplicate", &pathLineToMergeDuplicate},
    {"PathFillConvex", &pathFillConvex},
    {"PathStroke", &pathStroke},
    {"PathArcTo", &pathArcTo},
    {"PathArcToFast", &pathArcToFast},
    {"PathBezierCubicCurveTo", &pathBezierCubic},
    {"PathBezierQuadraticCurveTo", &pathBezierQuadratic},
    {"PathRect", &pathRect},
    VEK_DRAW_VOID(AddDrawCmd),
    {"ChannelsSplit", &channelsSplit},
    VEK_DRAW_VOID(ChannelsMerge),
    {"ChannelsSetCurrent", &channelsSetCurrent},
    {"PrimReserve", &primReserve},
    {"PrimUnreserve", &primUnreserve},
    {"PrimRect", &primRect},
    {"PrimRectUV", &primRectUV},
    {"PrimQuadUV", &primQuadUV},
    {"PrimWriteVtx", &primVertex<false>},
    {"PrimWriteIdx", &primWriteIdx},
    {"PrimVtx", &primVertex<true>},
    {"AddBezierCurve", &addBezierCubic},
    {"PathBezierCurveTo", &pathBezierCubic},
    {"_ResetForNewFrame", &resetForNewFrame},
    {"_ClearFreeMemory", &clearFreeMemory},
    {"_PopUnusedDrawCmd", &popUnusedDrawCmd},
    {"_TryMergeDrawCmds", &tryMergeDrawCmds},
    VEK_DRAW_VOID(_OnChangedClipRect),
    VEK_DRAW_VOID(_OnChangedTextureID),
    VEK_DRAW_VOID(_OnChangedVtxOffset),
    {"_CalcCircleAutoSegmentCount", &calcCircleSegments},
    {"_PathArcToFastEx", &pathArcToFastEx},
    {"_PathArcToN", &pathArcToN},
};

}  // namespace

// The span points into a constant array of static storage, so it stays valid for the whole run.
std::span<const Function> drawListFunctions() { return kFunctions; }

}  // namespace lua::imgui
