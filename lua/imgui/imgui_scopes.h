#pragma once
// What a script has begun and pushed in the current frame, and in which
// window. The library takes several ends and pops without asking whose
// begin or push they end (EndGroup in a child window begun after the group,
// PopButtonRepeat taking BeginDisabled's entry of the item flags, EndTabBar
// in another window than its BeginTabBar) and stops the process later, or
// at once, over what they left. Each end or pop is checked here against the
// innermost open scope of its family: it must be of its own kind and, for
// all but the item flags, begun in the current window. A window may end only
// when the scopes begun in it are closed.
//
// The records are the current context's and last one frame: a new frame, or
// another context, starts them empty. Main thread only.
#include <lua.hpp>

namespace lua::imgui {

enum class Scope {
    group,             // BeginGroup
    listBox,           // BeginListBox returning true (its child window)
    tabBar,            // BeginTabBar returning true
    tabItem,           // BeginTabItem returning true
    clipRect,          // ImGui.PushClipRect
    drawListClipRect,  // ImDrawList.PushClipRect, PushClipRectFullScreen
    disabled,          // BeginDisabled
    itemFlag,          // PushButtonRepeat, PushAllowKeyboardFocus
    itemWidth,         // PushItemWidth (columns push one of their own)
    menuBar,           // BeginMenuBar or BeginMainMenuBar returning true
    table,             // BeginTable returning true (groups and tables nest)
};

// Records `scope` as begun in the current window; called after the
// library's begin or push opened it.
void opened(Scope scope);
// Refuses, naming the running function, unless the innermost open scope of
// `scope`'s family is a `scope` begun in the current window (with what it
// pushed on the window's id stack taken off again); call before the
// library's end or pop.
void requireClosable(lua_State* L, Scope scope);
// Forgets the innermost open `scope`; called with the library's end or pop.
void closed(Scope scope);
// requireClosable, then closed.
inline void closing(lua_State* L, Scope scope) {
    requireClosable(L, scope);
    closed(scope);
}

// Refuses while a tab bar, tab item or clip rectangle begun in the current
// window is open (the window's stack sizes show the other scopes); called
// before the library ends the window.
void requireScopesClosedInWindow(lua_State* L);
// Refuses EndChild in the child window of a list box.
void requireNotListBoxChild(lua_State* L);
// Refuses PopID or TreePop when the id on top of the current window's stack
// is the one a tab bar or tab item pushed.
void requireIdNotScoped(lua_State* L);

// BeginMainMenuBar: once a frame; `begun` records it.
void requireFirstMainMenuBar(lua_State* L);
void mainMenuBarBegun();

}  // namespace lua::imgui
