#include "lua/imgui/imgui_scopes.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "lua/imgui/imgui_argument_checks.h"

namespace lua::imgui {
namespace {

struct Entry {
    Scope scope;
    const ImGuiWindow* window;
    // The place of that window's Begin on the window stack: a window begun
    // again inside itself is another place, whose End the library checks
    // against what its own Begin found.
    int depth;
    // The size of the window's id stack when the scope was opened (what a
    // tab bar or tab item pushed included).
    int idDepth;
};

struct FrameRecords {
    const ImGuiContext* context = nullptr;
    int frame = -1;
    bool mainMenuBar = false;
    std::vector<Entry> open;
};

struct ScopeNames {
    const char* begin;
    const char* end;
};

ScopeNames namesOf(Scope scope) {
    switch (scope) {
        case Scope::group: return {"BeginGroup", "EndGroup"};
        case Scope::listBox: return {"BeginListBox", "EndListBox"};
        case Scope::tabBar: return {"BeginTabBar", "EndTabBar"};
        case Scope::tabItem: return {"BeginTabItem", "EndTabItem"};
        case Scope::clipRect: return {"PushClipRect", "PopClipRect"};
        case Scope::drawListClipRect: return {"ImDrawList.PushClipRect", "ImDrawList.PopClipRect"};
        case Scope::disabled: return {"BeginDisabled", "EndDisabled"};
        case Scope::itemFlag: return {"PushButtonRepeat or PushAllowKeyboardFocus", "its Pop"};
        case Scope::itemWidth: return {"PushItemWidth", "PopItemWidth"};
        case Scope::menuBar: return {"BeginMenuBar", "EndMenuBar"};
        case Scope::table: return {"BeginTable", "EndTable"};
    }
    return {"a Begin", "its End"};
}

// Scopes of one family end one another's entries in the library: they
// must close innermost first.
int familyOf(Scope scope) {
    switch (scope) {
        case Scope::tabBar:
        case Scope::tabItem:
        case Scope::menuBar: return 1;
        case Scope::clipRect:
        case Scope::drawListClipRect: return 2;
        case Scope::disabled:
        case Scope::itemFlag: return 3;
        case Scope::listBox: return 4;
        case Scope::group:
        case Scope::table: return 5;
        case Scope::itemWidth: return 6;
    }
    return 0;
}

// Item flags may be popped in another window than they were pushed in
// (the library checks only that a window leaves no more than it found).
bool boundToWindow(Scope scope) { return scope != Scope::itemFlag; }

bool ownsIds(Scope scope) { return scope == Scope::tabBar || scope == Scope::tabItem || scope == Scope::menuBar; }

FrameRecords& records() {
    static FrameRecords current;
    const ImGuiContext* context = ImGui::GetCurrentContext();
    const int frame = context ? context->FrameCount : -1;
    if (current.context != context || current.frame != frame) {
        current.context = context;
        current.frame = frame;
        current.mainMenuBar = false;
        current.open.clear();
    }
    return current;
}

const ImGuiWindow* currentWindow() { return ImGui::GetCurrentContext()->CurrentWindow; }
int currentDepth() { return ImGui::GetCurrentContext()->CurrentWindowStack.Size; }

// Whether the entry was opened by the current window's Begin (not by an
// outer Begin of the same window).
bool inCurrentBegin(const Entry& entry) { return entry.window == currentWindow() && entry.depth == currentDepth(); }

Entry* innermostOf(int family) {
    std::vector<Entry>& open = records().open;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (familyOf(it->scope) == family)
            return &*it;
    return nullptr;
}

[[noreturn]] void refuseWith(lua_State* L, const std::string& problem) { refuseArgument(L, problem.c_str()); }

std::string quoted(const ImGuiWindow* window) { return std::string("'") + window->Name + "'"; }

// Whether a window's end looks for the scope here: groups and disabled
// blocks the window's own stack sizes show, the item flags may be popped
// elsewhere, and a list box's child is ended by EndListBox.
bool checkedAtWindowEnd(Scope scope) {
    return scope == Scope::tabBar || scope == Scope::tabItem || scope == Scope::clipRect ||
           scope == Scope::drawListClipRect;
}

}  // namespace

void opened(Scope scope) {
    const ImGuiWindow* window = currentWindow();
    records().open.push_back({scope, window, currentDepth(), window->IDStack.Size});
}

void requireClosable(lua_State* L, Scope scope) {
    const ScopeNames names = namesOf(scope);
    const Entry* top = innermostOf(familyOf(scope));
    if (!top)
        refuseWith(L, std::string("no ") + names.begin + " is open");
    if (top->scope != scope) {
        const ScopeNames inner = namesOf(top->scope);
        refuseWith(L, std::string(inner.begin) + " is still open: " + inner.end + " first");
    }
    const ImGuiWindow* window = currentWindow();
    if (boundToWindow(scope) && top->window != window)
        refuseWith(L, std::string(names.begin) + " was called in window " + quoted(top->window) +
                          ", not in the current window " + quoted(window));
    if (boundToWindow(scope) && !inCurrentBegin(*top))
        refuseWith(L, std::string(names.begin) + " was called before the window " + quoted(window) +
                          " was begun again inside itself: End that Begin first");
    if (ownsIds(scope) && window->IDStack.Size != top->idDepth)
        refuseWith(L, std::string("an id pushed inside ") + names.begin + " is still on the stack: PopID or TreePop first");
}

void closed(Scope scope) {
    std::vector<Entry>& open = records().open;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (it->scope == scope) {
            open.erase(std::next(it).base());
            return;
        }
}

void requireScopesClosedInWindow(lua_State* L) {
    for (const Entry& entry : records().open)
        if (inCurrentBegin(entry) && checkedAtWindowEnd(entry.scope))
            refuseWith(L, std::string(namesOf(entry.scope).begin) + " in this window is still open: " +
                              namesOf(entry.scope).end + " first");
}

void requireNotListBoxChild(lua_State* L) {
    const Entry* listBox = innermostOf(familyOf(Scope::listBox));
    if (listBox && inCurrentBegin(*listBox))
        refuseArgument(L, "the window is a list box: EndListBox ends it");
}

void requireIdNotScoped(lua_State* L) {
    const ImGuiWindow* window = currentWindow();
    const std::vector<Entry>& open = records().open;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (ownsIds(it->scope) && inCurrentBegin(*it)) {
            if (it->idDepth == window->IDStack.Size)
                refuseWith(L, std::string("the id on top is ") + namesOf(it->scope).begin + "'s own: " +
                                  namesOf(it->scope).end + " takes it off");
            return;
        }
}

void requireFirstMainMenuBar(lua_State* L) {
    if (records().mainMenuBar)
        refuseArgument(L, "the main menu bar was begun in this frame already: once a frame");
}

void mainMenuBarBegun() { records().mainMenuBar = true; }

}  // namespace lua::imgui
